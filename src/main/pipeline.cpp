#include "main/pipeline.h"

#include <optional>
#include <string>

#include "main/fatal.h"
#include "main/file_system.h"
#include "main/output_name.h"
#include "main/path_names.h"
#include "main/render.h"
#include "main/simplify.h"
#include "text/utf8.h"

namespace velmark {

namespace {

std::optional<std::string_view> utf8_text(std::string_view text) {
  if (!is_well_formed_utf8(text)) return std::nullopt;
  return text;
}

}  // namespace

void process_file(const WalkEntry& entry, const std::filesystem::path& output_dir) {
  std::string simplified;
  {
    const std::string text = must(read_text_file(entry.path.native()));
    simplified = rewrite_brackets(remove_html(text));
  }  // the file's own text goes before rendering, which needs several times its size
  const std::string rendered = must(render_within_limit(simplified));
  write_file(output_dir, entry, rendered);
}

void write_file(const std::filesystem::path& output_dir, const WalkEntry& entry, std::string_view text) {
  const PathComponent parent = must(last_component(parent_path(entry.path.native())));
  const std::string_view parent_name = must(utf8_text(parent.text));
  const std::string target = join_output_path(output_dir.native(), output_name(parent_name));
  must(replace_file(target, text), "Error writing file!");
}

}  // namespace velmark
