/*
 * Measures a line's columns and carries that width along with its spans.
 */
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
  // Measured before the spans are moved out below; afterwards the line would have no text left to
  // measure.
  const std::size_t width = measured_width(line);
  return {std::move(line.spans), line.kind, std::nullopt, width};
}

void to_laid_out(SpanLine& line, LaidOutSpanLine& out) {
  out.visible_width = measured_width(line);
  // The swap avoids copying and lets both lists keep their capacity for the next line.
  out.spans.swap(line.spans);
  line.spans.clear();
  out.kind = line.kind;
  out.justification.reset();
}

}  // namespace velmark
