/*
 * Measures lines not known to be printable ASCII, where byte counts cannot stand in for columns.
 */
#include "layout/laid_out.h"

#include <utility>

#include "layout/display_width.h"

namespace velmark {

std::size_t measured_width_in_general(const SpanLine& line) {
  std::size_t width = prefix_width(line.kind);
  for (const Span& span : line.spans) width += display_width(span.text);
  return width;
}

LaidOutSpanLine to_laid_out(SpanLine line) {
  LaidOutSpanLine out;
  // The overload swaps span lists, emptying only this by-value parameter.
  to_laid_out(line, out);
  return out;
}

MeasuredText measure_span_line_in_general(const SpanLine& line) {
  MeasuredText line_measure{prefix_width(line.kind), false};
  for (const Span& span : line.spans) {
    const MeasuredText measured = measure_text(span.text);
    line_measure.width += measured.width;
    // One marked span marks the line: a quote holding just a tab gives 2 + 4 = 6 columns and true.
    line_measure.may_hold_controls |= measured.may_hold_controls;
  }
  return line_measure;
}

}  // namespace velmark
