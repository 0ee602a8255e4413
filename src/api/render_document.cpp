#include "api/render_document.h"

#include "layout/stream_layout.h"
#include "markdown/simplify.h"
#include "markdown/source_lines.h"
#include "output/terminal_controls.h"
#include "style/style.h"

namespace velmark {

RenderError render_document(std::string_view text, std::size_t render_width, bool simplify, ByteSink& sink,
                            std::size_t max_added_columns) {
  const StyleSet style_set = program_style_set();
  // The text is well-formed UTF-8, and simplification removes whole characters
  // (from an ASCII "<" to a ">") and puts in asterisks and blanks, so a README
  // whose lines hold no terminal control or tab gives lines without them.
  const TextControls controls =
      lines_hold_terminal_controls(text) ? TextControls::Possible : TextControls::None;
  LineWriter writer(style_set, render_width, sink, controls, max_added_columns);
  if (simplify) {
    SimplifiedLines lines(text);
    (void)lay_out_lines(lines, render_width, writer);
  } else {
    TextLines lines(text);
    (void)lay_out_lines(lines, render_width, writer);
  }
  if (writer.over_limit()) return RenderError::FileTooLarge;
  if (!sink.stopped) writer.flush();
  return sink.stopped ? RenderError::SinkStopped : RenderError::None;
}

}  // namespace velmark
