// Builders for laid-out lines in layout tests, so that cases read like the text
// they stand for.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "layout/laid_out.h"
#include "markdown/document.h"

namespace velmark::testing {

inline Span plain(std::string_view text) { return {text}; }
inline Span bold(std::string_view text) { return {text, true}; }
inline Span code(std::string_view text) { return {text, false, false, true}; }

// A measured line, as conversion makes it.
inline LaidOutSpanLine span_line(LineKind kind, std::vector<Span> spans) {
  return to_laid_out(SpanLine{kind, std::move(spans)});
}
inline LaidOutSpanLine paragraph(std::string_view text) {
  return span_line(LineKind::paragraph(), {plain(text)});
}

inline std::string text_of(const LaidOutSpanLine& line) {
  std::string text;
  for (const Span& span : line.spans) text += span.text;
  return text;
}

}  // namespace velmark::testing
