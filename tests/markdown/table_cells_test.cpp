#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "markdown/describe.h"
#include "markdown/parse.h"

namespace velmark {
namespace {

using testing::describe;

struct TableCase {
  std::string_view input;
  std::string_view expected;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class TableLine : public ::testing::TestWithParam<TableCase> {};

TEST_P(TableLine, IsARowOrARule) {
  EXPECT_EQ(describe(classify_line(GetParam().input)), GetParam().expected) << "line: " << GetParam().input;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TableLine,
    ::testing::Values(TableCase{"| a | b |", "row:p:[a] | p:[b]"}, TableCase{"|a|b", "row:p:[a] | p:[b]"},
                      TableCase{"| a || b |", "row:p:[a] | p: | p:[b]"}, TableCase{"|a||", "row:p:[a] | p:"},
                      TableCase{"| |", "row:p:"}, TableCase{"| --- | ab |", "row:p:[---] | p:[ab]"},
                      TableCase{"| --- | |", "row:p:[---] | p:"},
                      TableCase{"| **a** b | *c* |", "row:p:[a]b[ b] | p:[c]i"},
                      // The final "*" is swallowed one byte short of the end; the empty
                      // cell read there is dropped.
                      TableCase{"|*x*", "row:p:[x]i"}, TableCase{"|~~x~", "row:p:[x]s"},
                      TableCase{"|a*|b|", "row:p:[a] | p:[b]"}, TableCase{"|a~|b", "row:p:[a] | p:[b]"},
                      // Blanks after the last "|" are read and make no cell.
                      TableCase{"| a |  ", "row:p:[a]"}, TableCase{"|**a|b**|", "row:p:[a]b | p:[b]"}));

// The kind is decided before the cell is trimmed, so leading blanks count: "|* x" is l0 and "| *
// x" is l1. A quote needs its ">" right after the pipe and a blank behind it, so "| > y" and "|>x"
// are paragraphs.
INSTANTIATE_TEST_SUITE_P(CellKinds, TableLine,
                         ::testing::Values(TableCase{"| * x | > y |", "row:l1:[x] | p:[> y]"},
                                           TableCase{"|* x|> y|", "row:l0:[x] | q:[y]"},
                                           TableCase{"|  * x|   * y|", "row:l2:[x] | l3:[y]"},
                                           TableCase{"|    * x|", "row:p:[x]i"},
                                           TableCase{"|>x|# h|", "row:p:[>x] | p:[# h]"},
                                           TableCase{"| * |", "row:l1:"}));

// A pipe that is escaped or inside a code span is text. "|a\|b|c" therefore has two cells, the
// first made of two spans because the escape cuts at the pipe.
INSTANTIATE_TEST_SUITE_P(PipesThatEndNoCell, TableLine,
                         ::testing::Values(TableCase{"| \\| |", "row:p:[|]"},
                                           TableCase{"| `a|b` | c |", "row:p:[a|b]c | p:[c]"},
                                           TableCase{"|a\\|b|c", "row:p:[a][|b] | p:[c]"}));

// White space is trimmed up to the first and last code span, never inside one;
// White_Space is the Unicode property, not just ASCII.
INSTANTIATE_TEST_SUITE_P(
    Trimming, TableLine,
    ::testing::Values(TableCase{"|` a `|", "row:p:[ a ]c"}, TableCase{"| ` a ` |", "row:p:[ a ]c"},
                      TableCase{"| a `b` |", "row:p:[a ][b]c"}, TableCase{"| * * x * |", "row:l1:[x]i"},
                      TableCase{"| ** ** |", "row:p:"}, TableCase{"|\u00A0a\u3000|", "row:p:[a]"},
                      TableCase{"|\u2028x\u2029\t|", "row:p:[x]"},
                      TableCase{"|\u2000\u200A\u202F\u205F\u1680\u0085y|", "row:p:[y]"},
                      TableCase{"| é |", "row:p:[é]"}, TableCase{"|\u200Bx\u200B|", "row:p:[\u200Bx\u200B]"},
                      // Broken sequences are never taken for white space.
                      TableCase{"|x\xA0|", "row:p:[x\xA0]"}, TableCase{"|x\xC2|", "row:p:[x\xC2]"},
                      TableCase{"|\xA0x|", "row:p:[\xA0x]"}, TableCase{"|x\x85 |", "row:p:[x\x85]"},
                      TableCase{"| \t\x85x|", "row:p:[\x85x]"},
                      // Blanks before a marker, an escape or other white space.
                      TableCase{"|  \\*a |", "row:p:[*a]"}, TableCase{"| \u00A0 `a` |", "row:p:[a]c"},
                      TableCase{"|   **a** b|", "row:p:[a]b[ b]"}, TableCase{"|  \t |x", "row:p: | p:[x]"},
                      TableCase{"|\tx\r|\v*y*|", "row:p:[x] | p:[y]i"},
                      // ASCII and other white space mixed at a cell's end, or all of it.
                      TableCase{"| a\u00A0 \u3000\t|", "row:p:[a]"},
                      TableCase{"| \u00A0 \u00A0 |x", "row:p: | p:[x]"}));

INSTANTIATE_TEST_SUITE_P(Rules, TableLine,
                         ::testing::Values(TableCase{"|---|:--|--:|:-:|", "rule:-<>="},
                                           TableCase{"| :---: | --- |", "rule:=-"},
                                           TableCase{"|::|-:-|", "rule:=>"}, TableCase{"|-|:|", "rule:-<"},
                                           TableCase{"|**---**|", "rule:-"}, TableCase{"|`:-`|", "rule:<"},
                                           TableCase{"|", "rule:"}, TableCase{"||", "row:p:"},
                                           TableCase{"|  ", "rule:"}, TableCase{"|--- x|", "row:p:[--- x]"},
                                           TableCase{"|-- -|", "row:p:[-- -]"},
                                           TableCase{"|*-*-|", "row:p:[-]i[-]"}));

// Of a line with more cells than are kept, a row keeps the first and is read no
// further; a rule is read to its end, since a later cell can still make it a row.
TEST(TableLine, KeepsTheFirstCellsAndMarksTheLineCut) {
  // "kept" is the largest number of cells to store, and a "+" at the end of the expected text
  // marks a line that had more.
  const struct {
    std::string_view line;
    std::size_t kept;
    std::string_view expected;
  } cases[] = {
      {"| a | b | c |", 2, "row:p:[a] | p:[b] +"},
      {"| a | b |", 2, "row:p:[a] | p:[b]"},
      {"| a | b |", 0, "row: +"},
      {"|---|:-:|--:|", 2, "rule:-= +"},
      {"|---|:-:|", 2, "rule:-="},
      {"|---|:-:|--:| x |", 2, "row:p:[---] | p:[:-:] +"},
      {"|---|:-:|--:| x |", 0, "row: +"},
      {"|", 0, "rule:"},
      {"||||", 1, "row:p: +"},
  };
  // "|---|:-:|--:| x |" keeping 2 shows the late decision: the first three cells fit a rule, but
  // the "x" beyond the limit turns the line into a row, whose two kept cells are then plain text.
  // A lone "|" has no cell to lose, so even a limit of 0 doesn't mark it as cut.
  for (const auto& c : cases) {
    EXPECT_EQ(describe(classify_line(c.line, c.kept)), c.expected) << c.line << " keeping " << c.kept;
  }
}

// A line shorter than a block is read the same way as a longer one: the same row
// with one more cell, which makes it long, gives the same cells before that one,
// each as printable as the line.
TEST(TableLine, ReadsShortLinesAsLongOnes) {
  const std::string_view rows[] = {"|a|",     "| a | b |", "|*b*|~~s~~|", "|\\|x|",  "|`a|b`|",     "| > q |",
                                   "|* l|x|", "|  |",      "|---|:-:|",   "|x\x7f|", "|\t\xC3\xA9|"};
  for (const std::string_view row : rows) {
    ASSERT_LT(row.size(), 16u);
    const std::string longer = std::string(row) + " a cell that makes the line long |";
    const MdLine short_line = classify_line(row);
    const MdLine long_line = classify_line(longer);
    const auto* short_row = std::get_if<MdLine::TableRow>(&short_line.value);
    const auto* long_row = std::get_if<MdLine::TableRow>(&long_line.value);
    ASSERT_NE(long_row, nullptr) << row;
    if (short_row == nullptr) {
      EXPECT_TRUE(std::holds_alternative<MdLine::TableRule>(short_line.value)) << row;
      continue;
    }
    ASSERT_EQ(long_row->cells.cells.size(), short_row->cells.cells.size() + 1) << row;
    for (std::size_t i = 0; i < short_row->cells.cells.size(); ++i) {
      const SpanLine& a = short_row->cells.cells[i];
      const SpanLine& b = long_row->cells.cells[i];
      EXPECT_EQ(describe(a), describe(b)) << row << " cell " << i;
      EXPECT_EQ(a.printable_ascii, b.printable_ascii) << row << " cell " << i;
    }
  }
}

TEST(TableAlignments, NeedsOneDashOrColonSpanPerCell) {
  // Builds a row straight from span lists, without parsing, so the cells can have shapes and flags
  // chosen freely. The lists are taken by value and each is moved into its cell.
  const auto cells = [](std::vector<std::vector<Span>> spans) {
    TableCells row;
    for (auto& cell : spans) row.cells.push_back(SpanLine{LineKind::paragraph(), std::move(cell)});
    return row;
  };
  // No cells gives an empty list, not nullopt: it still counts as a rule, as the line "|" does.
  EXPECT_EQ(table_alignments(TableCells{}), std::vector<ColumnAlignment>{});
  // The second cell's span has all its style flags set and still gives Left, as the text alone
  // decides.
  EXPECT_EQ(table_alignments(cells({{Span{"-:"}}, {Span{":", true, true, true, true}}})),
            (std::vector<ColumnAlignment>{ColumnAlignment::Right, ColumnAlignment::Left}));
  // Dashes split over two spans, a cell without spans and a blank after the dashes each make the
  // whole result nullopt, even when another cell would fit. Blanks are not trimmed here; that has
  // to happen before the call.
  EXPECT_EQ(table_alignments(cells({{Span{"--"}}, {Span{"-"}, Span{"-"}}})), std::nullopt);
  EXPECT_EQ(table_alignments(cells({{Span{"--"}}, {}})), std::nullopt);
  EXPECT_EQ(table_alignments(cells({{Span{"-- "}}})), std::nullopt);
}

TEST(ParseTableCells, CellTextsAreViewsIntoTheLine) {
  const std::string_view line = "| a | **b** | `c` |";
  for (const SpanLine& cell : parse_table_cells(line).cells) {
    for (const Span& span : cell.spans) {
      EXPECT_GE(span.text.data(), line.data());
      EXPECT_LE(span.text.data() + span.text.size(), line.data() + line.size());
    }
  }
}

}  // namespace
}  // namespace velmark
