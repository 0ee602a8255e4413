// The output lines of the program's layout for a Markdown text: read as it is (no
// README simplification), laid out at one width and collected in order, with
// helpers to look at them. Span texts view into the text, which the caller keeps.
#pragma once

#include <cstddef>
#include <string_view>
#include <variant>
#include <vector>

#include "layout/laid_out.h"
#include "layout/line_builders.h"
#include "layout/stream_layout.h"
#include "markdown/source_lines.h"

namespace velmark::testing {

class CollectedLines final : public LaidOutLineSink {
 public:
  bool take(const LaidOutLine& line) override {
    lines.push_back(line);
    return true;
  }
  std::vector<LaidOutLine> lines;
};

inline std::vector<LaidOutLine> lay_out(std::string_view markdown, std::size_t width) {
  TextLines source(markdown);
  CollectedLines sink;
  (void)lay_out_lines(source, width, sink);
  return std::move(sink.lines);
}

inline const LaidOutSpanLine& span_line_at(const std::vector<LaidOutLine>& lines, std::size_t index) {
  return std::get<LaidOutSpanLine>(lines.at(index).value);
}
inline const LaidOutTableRow& row_at(const std::vector<LaidOutLine>& lines, std::size_t index) {
  return std::get<LaidOutTableRow>(lines.at(index).value);
}
inline const LaidOutTableRule& rule_at(const std::vector<LaidOutLine>& lines, std::size_t index) {
  return std::get<LaidOutTableRule>(lines.at(index).value);
}

}  // namespace velmark::testing
