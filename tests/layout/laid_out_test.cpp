#include "layout/laid_out.h"

#include <gtest/gtest.h>

#include <string_view>
#include <variant>
#include <vector>

#include "markdown/parse.h"

namespace velmark {
namespace {

struct MarkCase {
  std::string_view line;
  bool printable_ascii;
};

// The span lines of a classified line: a Normal line's one, or a row's cells.
std::vector<SpanLine> span_lines(const MdLine& line) {
  if (const auto* normal = std::get_if<MdLine::Normal>(&line.value)) return {normal->line};
  if (const auto* row = std::get_if<MdLine::TableRow>(&line.value)) return row->cells.cells;
  return {};
}

// A line the parser marks printable must measure exactly as when every span is
// measured; one with any other byte must not be marked. The lines are classified
// into one reused line, so a mark left over from the line before would show.
TEST(SpanLineMeasure, ParsedLinesMarkedPrintableMeasureAsTheirSpans) {
  const MarkCase cases[] = {
      {"plain **bold** *it* `code` ~~gone~~ a\\*b", true},
      {"tab\there", false},
      {"# header text", true},
      {"del\x7f", false},
      {"  * a list item", true},
      {"caf\xC3\xA9", false},
      {"> a quote", true},
      {"ctl\x01 byte", false},
      {"| a | **b** | `c` |", true},
      {"| a | b\t|", false},
      {"| plain |", true},
      {"| wide \xE4\xB8\xAD |", false},
      {"a line of more than sixteen bytes, all printable", true},
      {"a line of more than sixteen bytes, with \x1B[31m", false},
  };
  MdLine parsed;
  for (const MarkCase& c : cases) {
    classify_line(c.line, ALL_CELLS, parsed);
    const std::vector<SpanLine> lines = span_lines(parsed);
    ASSERT_FALSE(lines.empty()) << c.line;
    for (const SpanLine& line : lines) {
      EXPECT_EQ(line.printable_ascii, c.printable_ascii) << c.line;
      SpanLine unmarked = line;
      unmarked.printable_ascii = false;
      const MeasuredText marked_measure = measure_span_line(line);
      const MeasuredText measured = measure_span_line(unmarked);
      EXPECT_EQ(marked_measure.width, measured.width) << c.line;
      EXPECT_EQ(marked_measure.may_hold_controls, measured.may_hold_controls) << c.line;
      EXPECT_EQ(measured_width(line), measured.width) << c.line;
    }
  }
}

// The mark is a hint: lines that differ only in it are equal.
TEST(SpanLineMeasure, MarkIsNoPartOfTheValue) {
  SpanLine marked{LineKind::paragraph(), {Span{"x"}}};
  marked.printable_ascii = true;
  EXPECT_EQ(marked, (SpanLine{LineKind::paragraph(), {Span{"x"}}}));
}

}  // namespace
}  // namespace velmark
