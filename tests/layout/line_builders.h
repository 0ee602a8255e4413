// Builders for laid-out lines in layout tests, so that cases read like the text
// they stand for.
#pragma once

#include <cstddef>
#include <initializer_list>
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

inline LaidOutLine row(std::initializer_list<std::string_view> cells) {
  LaidOutTableRow row;
  for (std::string_view cell : cells) {
    row.cells.push_back(cell.empty() ? span_line(LineKind::paragraph(), {}) : paragraph(cell));
  }
  return {std::move(row)};
}

inline LaidOutLine rule(std::vector<ColumnAlignment> alignments) {
  return {LaidOutTableRule{RulePosition::Middle, {}, std::move(alignments)}};
}

inline LaidOutLine normal(LaidOutSpanLine line) { return {std::move(line)}; }

}  // namespace velmark::testing
