#include "main/render.h"

#include <string>
#include <utility>

#include "layout/render_width.h"
#include "layout/stream_layout.h"
#include "markdown/simplify.h"
#include "markdown/source_lines.h"
#include "style/style.h"

namespace velmark {

namespace {

// Counts the columns each line adds beyond its text and passes the line on to the
// writer while the count stays within the limit. Past it, nothing more is written,
// but lines are still counted so that the report can say how many there would be.
class LimitedWriter final : public LaidOutLineSink {
 public:
  LimitedWriter(const StyleSet& style_set, std::size_t render_width, ByteSink& sink, std::size_t limit)
      : style_set_(style_set), render_width_(render_width), writer_(style_set, render_width, sink), limit_(limit) {}

  bool take(const LaidOutLine& line) override {
    added_ += added_columns(style_set_, line, render_width_);
    if (added_ > limit_) return true;
    return writer_.take(line);
  }

  [[nodiscard]] Status finish() {
    if (added_ > limit_) {
      return custom_error("FileTooLarge", "the rendered document would hold " + std::to_string(added_) +
                                              " columns of fill, more than " + std::to_string(limit_));
    }
    writer_.flush();
    return ok_status();
  }

 private:
  const StyleSet& style_set_;
  std::size_t render_width_;
  LineWriter writer_;
  std::size_t limit_;
  std::size_t added_ = 0;
};

Result<std::string> render_to_string(std::string_view text, std::size_t max_added_columns) {
  // The width first: a failed query returns before any sink exists.
  const RenderWidthResult width = query_render_width();
  if (width.query_error != 0) return os_error(width.query_error);
  std::string out;
  StringSink sink(out);
  Status rendered = render_to_sink(text, width.columns, Simplification::None, sink, max_added_columns);
  if (!rendered.ok()) return std::move(rendered.error());
  return out;
}

}  // namespace

Status render_to_sink(std::string_view text, std::size_t render_width, Simplification simplification,
                       ByteSink& sink, std::size_t max_added_columns) {
  const StyleSet style_set = program_style_set();
  LimitedWriter writer(style_set, render_width, sink, max_added_columns);
  if (simplification == Simplification::TagsAndBrackets) {
    SimplifiedLines lines(text);
    (void)lay_out_lines(lines, render_width, writer);
  } else {
    TextLines lines(text);
    (void)lay_out_lines(lines, render_width, writer);
  }
  return writer.finish();
}

Status render_for_terminal(std::string_view text, Simplification simplification, ByteSink& sink,
                           std::size_t max_added_columns) {
  const RenderWidthResult width = query_render_width();
  if (width.query_error != 0) return os_error(width.query_error);
  return render_to_sink(text, width.columns, simplification, sink, max_added_columns);
}

std::string render(std::string_view text) {
  return std::move(render_to_string(text, std::numeric_limits<std::size_t>::max()).value());
}

Result<std::string> render_within_limit(std::string_view text) { return render_to_string(text, MAX_FILL_COLUMNS); }

}  // namespace velmark
