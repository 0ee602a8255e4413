#include "api/render_document.h"

#include "layout/stream_layout.h"
#include "markdown/simplify.h"
#include "markdown/source_lines.h"
#include "output/terminal_controls.h"
#include "style/style.h"

namespace velmark {

namespace {

// Counts the columns each line adds beyond its text and passes the line on to the
// writer while the count stays within the limit. Past it, nothing more is written
// and the layout is stopped, as it is when the sink asks to stop.
class LimitedWriter final : public LaidOutLineSink {
 public:
  LimitedWriter(const StyleSet& style_set, std::size_t render_width, ByteSink& sink, std::size_t limit,
                TextControls controls)
      : style_set_(style_set),
        render_width_(render_width),
        sink_(sink),
        writer_(style_set, render_width, sink, controls),
        limit_(limit) {}

  bool take(const LaidOutLine& line) override {
    added_ += added_columns(style_set_, line, render_width_);
    if (added_ > limit_ || sink_.stopped) return false;
    return writer_.take(line);
  }

  [[nodiscard]] RenderError finish() {
    if (added_ > limit_) return RenderError::FileTooLarge;
    if (!sink_.stopped) writer_.flush();
    return sink_.stopped ? RenderError::SinkStopped : RenderError::None;
  }

 private:
  const StyleSet& style_set_;
  std::size_t render_width_;
  ByteSink& sink_;
  LineWriter writer_;
  std::size_t limit_;
  std::size_t added_ = 0;
};

}  // namespace

RenderError render_document(std::string_view text, std::size_t render_width, bool simplify, ByteSink& sink,
                            std::size_t max_added_columns) {
  const StyleSet style_set = program_style_set();
  // The text is well-formed UTF-8, and simplification removes whole characters
  // (from an ASCII "<" to a ">") and puts in asterisks and blanks, so a README
  // whose lines hold no terminal control or tab gives lines without them.
  const TextControls controls = lines_hold_terminal_controls(text) ? TextControls::Possible : TextControls::None;
  LimitedWriter writer(style_set, render_width, sink, max_added_columns, controls);
  if (simplify) {
    SimplifiedLines lines(text);
    (void)lay_out_lines(lines, render_width, writer);
  } else {
    TextLines lines(text);
    (void)lay_out_lines(lines, render_width, writer);
  }
  return writer.finish();
}

}  // namespace velmark
