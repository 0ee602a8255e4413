#include "layout/laid_out.h"

#include <utility>

#include "layout/display_width.h"

namespace velmark {

std::size_t measured_width(const SpanLine& line) {
  std::size_t width = prefix_width(line.kind);
  for (const Span& span : line.spans) width += display_width(span.text);
  return width;
}

LaidOutSpanLine to_laid_out(SpanLine line) {
  LaidOutSpanLine out;
  to_laid_out(line, out);
  return out;
}

void to_laid_out(SpanLine& line, LaidOutSpanLine& out) {
  std::size_t width = prefix_width(line.kind);
  bool controls = false;
  for (const Span& span : line.spans) {
    const MeasuredText measured = measure_text(span.text);
    width += measured.width;
    controls |= measured.may_hold_controls;
  }
  out.visible_width = width;
  out.may_hold_controls = controls;
  out.spans.swap(line.spans);
  line.spans.clear();
  out.kind = line.kind;
  out.justification.reset();
}

}  // namespace velmark
