#include "main/pipeline.h"

#include <utility>

#include "main/output_name.h"
#include "main/render.h"
#include "system/fatal.h"
#include "system/file_system.h"

namespace velmark {

namespace {

// Hands the rendered bytes to the output file as the writer's buffer fills; after
// a failed write it takes nothing more and keeps the failure.
class OutputFileSink final : public ByteSink {
 public:
  explicit OutputFileSink(OutputFile& file) : file_(file) {}

  void write(std::string_view bytes) override {
    if (!status_.ok()) return;
    status_ = file_.write(bytes);
  }

  [[nodiscard]] Status status() && { return std::move(status_); }

 private:
  OutputFile& file_;
  Status status_ = ok_status();
};

}  // namespace

void process_file(const WalkEntry& entry, const std::filesystem::path& output_dir,
                  const std::optional<std::string>& output_name, RunFiles* run_files) {
  // A README found below the input directory must not lead out of it; one named as
  // the input itself is read as named.
  const FileText readme =
      must(entry.depth == 0 ? read_text_file(entry.path.native())
                            : read_text_file_within(entry.path.native(), walk_root(entry)));
  const std::string_view text = readme.view();
  const std::filesystem::path target = output_dir / must(output_name);
  // The document streams into the file, which only takes its name on commit: a
  // failure before that leaves nothing behind.
  OutputFile file = must(OutputFile::open(target.native()), "Error writing file!");
  OutputFileSink sink(file);
  must(render_for_terminal(text, Simplification::TagsAndBrackets, sink));
  must(std::move(sink).status(), "Error writing file!");
  const Status committed = file.commit(run_files, entry.path.native());
  if (const auto& owner = file.refused_by()) {
    // The name reached a file this run must keep, through a folding the claims did
    // not foresee: which README keeps it was settled by timing.
    fail(owner->selected_input ? output_name_not_allowed() : output_name_taken_by(owner->readme),
         SourceLocation::current());
  }
  must(committed, "Error writing file!");
}

}  // namespace velmark
