// Hand-built parsed documents for layout tests, independent of the parser.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include "markdown/document.h"

namespace velmark {
namespace testing {

inline MdLine md_line(LineKind kind, std::vector<Span> spans) {
  return {MdLine::Normal{{kind, std::move(spans)}}};
}
// Empty text gives a line without spans, except for code, which keeps one empty span. The last
// flag of the span is set for code only. Spans view the text, so it must outlive the document.
inline MdLine md_text(LineKind kind, std::string_view text) {
  return md_line(kind, text.empty() && kind.tag != LineKind::Code
                           ? std::vector<Span>{}
                           : std::vector<Span>{{text, false, false, kind.tag == LineKind::Code}});
}
inline MdLine md_blank() { return md_line(LineKind::paragraph(), {}); }
inline MdLine md_code(std::string_view text) { return md_text(LineKind::code(), text); }
// An empty cell keeps its column but has no spans: {"a", "", "b"} gives three cells.
inline MdLine md_row(std::initializer_list<std::string_view> cells) {
  TableCells row;
  for (std::string_view cell : cells) {
    row.cells.push_back(
        {LineKind::paragraph(), cell.empty() ? std::vector<Span>{} : std::vector<Span>{{cell}}});
  }
  return {MdLine::TableRow{std::move(row)}};
}
// Takes one alignment per column, left to right; nothing here checks the count against the rows.
inline MdLine md_rule(std::vector<ColumnAlignment> alignments) {
  return {MdLine::TableRule{std::move(alignments)}};
}
inline MdLine md_horizontal_rule() { return {MdLine::HorizontalRule{}}; }

inline MdText md_document(std::vector<MdLine> lines) { return {std::move(lines)}; }

}  // namespace testing
}  // namespace velmark
