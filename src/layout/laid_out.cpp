#include "layout/laid_out.h"

#include <utility>

#include "layout/display_width.h"

namespace velmark {

LaidOutSpanLine to_laid_out(SpanLine line) {
  std::size_t width = prefix_width(line.kind);
  for (const Span& span : line.spans) width += display_width(span.text);
  return {std::move(line.spans), line.kind, std::nullopt, width};
}

}  // namespace velmark
