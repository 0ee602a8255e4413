#include "layout/laid_out.h"

#include <utility>

#include "layout/display_width.h"

namespace velmark {

namespace {

// The columns of the spans of a line of printable ASCII: a byte each.
std::size_t printable_width(const SpanLine& line) {
  std::size_t width = prefix_width(line.kind);
  for (const Span& span : line.spans) width += span.text.size();
  return width;
}

}  // namespace

std::size_t measured_width(const SpanLine& line) {
  if (line.printable_ascii) return printable_width(line);
  std::size_t width = prefix_width(line.kind);
  for (const Span& span : line.spans) width += display_width(span.text);
  return width;
}

LaidOutSpanLine to_laid_out(SpanLine line) {
  LaidOutSpanLine out;
  to_laid_out(line, out);
  return out;
}

MeasuredText measure_span_line(const SpanLine& line) {
  if (line.printable_ascii) return {printable_width(line), false};
  MeasuredText line_measure{prefix_width(line.kind), false};
  for (const Span& span : line.spans) {
    const MeasuredText measured = measure_text(span.text);
    line_measure.width += measured.width;
    line_measure.may_hold_controls |= measured.may_hold_controls;
  }
  return line_measure;
}

void to_laid_out(SpanLine& line, LaidOutSpanLine& out) {
  const MeasuredText measured = measure_span_line(line);
  out.visible_width = measured.width;
  out.may_hold_controls = measured.may_hold_controls;
  out.spans.swap(line.spans);
  line.spans.clear();
  out.kind = line.kind;
  out.justification.reset();
}

}  // namespace velmark
