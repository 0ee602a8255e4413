#include "main/pipeline.h"

#include "main/fatal.h"
#include "main/file_system.h"
#include "main/output_name.h"
#include "main/render.h"
#include "markdown/simplify.h"
#include "text/utf8.h"

namespace velmark {

void process_file(const WalkEntry& entry, const std::filesystem::path& output_dir,
                  const std::optional<std::string>& output_name) {
  std::string simplified;
  {
    // A README found below the input directory must not lead out of it; one named
    // as the input itself is read as named.
    const std::string text = must(entry.depth == 0 ? read_text_file(entry.path.native())
                                                   : read_text_file_within(entry.path.native(), walk_root(entry)));
    simplified = rewrite_brackets(remove_html(text));
  }  // the file's own text goes before rendering, which needs several times its size
  const std::string rendered = must(render_within_limit(simplified));
  write_file(output_dir, output_name, rendered);
}

void write_file(const std::filesystem::path& output_dir, const std::optional<std::string>& output_name,
                std::string_view text) {
  const std::filesystem::path target = output_dir / must(output_name);
  must(replace_file(target.native(), text), "Error writing file!");
}

}  // namespace velmark
