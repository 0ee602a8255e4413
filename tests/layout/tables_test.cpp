/*
 * Checks how table columns are fitted to a width, first on bare figures passed to fit_columns,
 * then on small source texts run through lay_out. The table tests read the resulting lines by
 * index, and texts and justifications reduce a row to plain vectors that ElementsAre can compare.
 * One source row can become several lines when its cells wrap, which shifts the index of
 * everything after it. The line count is therefore asserted before lines are indexed, and a wrong
 * count ends the test instead of reading past the vector.
 */
#include "layout/tables.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "layout/laid_out_lines.h"

namespace velmark {
namespace {

using ::testing::ElementsAre;
using testing::lay_out;
using testing::row_at;
using testing::rule_at;
using testing::text_of;

constexpr auto U = ColumnAlignment::Unspecified;
constexpr auto L = ColumnAlignment::Left;
constexpr auto C = ColumnAlignment::Center;
constexpr auto R = ColumnAlignment::Right;

std::vector<std::string> texts(const LaidOutTableRow& row) {
  std::vector<std::string> result;
  for (const LaidOutSpanLine& cell : row.cells) result.push_back(text_of(cell));
  return result;
}
std::vector<Justification> justifications(const LaidOutTableRow& row) {
  std::vector<Justification> result;
  // A cell without a justification is reported with width 999, which no expectation uses, so it
  // shows as a mismatch instead of throwing from the optional.
  for (const LaidOutSpanLine& cell : row.cells)
    result.push_back(cell.justification.value_or(Justification{999, U}));
  return result;
}

// One row of the fit_columns table. The three figures of a column are the total width of its
// cells, its starting width and its number of cells: {18, 10, 2} averages 18 / 2 = 9, one below
// its width of 10.
struct FitCase {
  // Becomes part of the test's name, so it must be unique within the suite and hold only letters
  // and digits.
  const char* name;
  std::vector<ColumnStats> columns;
  // Room for the column widths alone, without separators; in each case below the expected widths
  // add up to exactly this.
  std::size_t available_width;
  std::vector<std::size_t> widths;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FitCase; otherwise a failure would print the struct's raw bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class FitColumns : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitColumns, GivesTheseWidths) {
  const FitCase& c = GetParam();
  EXPECT_EQ(fit_columns({c.columns, c.available_width}), c.widths);
}

// In FirstPassAbsorbsEverything the widths 40 + 10 exceed 37 by 13. The first column averages 48 /
// 3 = 16, so it can give up all 13 and still stay above its average, ending at 27. In
// SecondPassOnly the excess is 60 - 36 = 24, taken whole from the widest column: 30 - 24 = 6.
INSTANTIATE_TEST_SUITE_P(
    Figures, FitColumns,
    ::testing::Values(
        FitCase{"EverythingFits", {{7, 5, 2}, {3, 3, 1}}, 8, {5, 3}},
        FitCase{"SingleColumnTakesTheRoom", {{90, 50, 2}}, 17, {17}},
        // Averages equal the widths: only the second pass cuts, widest first.
        FitCase{"SecondPassOnly", {{10, 10, 1}, {20, 20, 1}, {30, 30, 1}}, 36, {10, 20, 6}},
        FitCase{"FirstPassAbsorbsEverything", {{48, 40, 3}, {10, 10, 1}}, 37, {27, 10}},
        FitCase{"FirstPassSharedByTwoColumns", {{60, 30, 4}, {38, 20, 4}, {8, 8, 1}}, 36, {15, 13, 8}},
        // The 10-column is one above its average: it adds nothing to the potential
        // but still gives up one column, leaving less for the second pass to take.
        FitCase{"ColumnJustAboveAverageIsCutByOne", {{18, 10, 2}, {28, 20, 3}}, 18, {9, 9}},
        // The first pass stops the 6-column at 4; the second takes the 8-column first.
        FitCase{"FirstPassFloorIsFour", {{6, 6, 6}, {8, 8, 1}}, 6, {3, 3}},
        // Equal widths keep their order: the left one is cut first.
        FitCase{"TiesAreCutLeftToRight", {{9, 9, 1}, {9, 9, 1}}, 14, {5, 9}},
        FitCase{"ColumnsWithoutCellsAverageZero", {{0, 3, 0}, {40, 40, 1}}, 10, {3, 7}}),
    [](const auto& row) { return std::string(row.param.name); });

// Tables as the layout fits them. In the texts a separator cell «---» stands for
// Unspecified, «:--» Left, «:-:» Center and «--:» Right; «|» alone is a separator
// line without alignments.
TEST(TableLayout, HeaderRowCentredLaterRowsTakeTheRuleAbove) {
  const std::vector<LaidOutLine> lines = lay_out("| a | b |\n|---|:-:|\n| 1 | 2 |\n", 80);
  ASSERT_EQ(lines.size(), 3U);
  // With no rule above it the first row is centred in both columns, whatever the rule below says.
  // One-character cells still get columns three wide.
  EXPECT_THAT(justifications(row_at(lines, 0)), ElementsAre(Justification{3, C}, Justification{3, C}));
  EXPECT_EQ(rule_at(lines, 1), (LaidOutTableRule{RulePosition::Middle, {3, 3}, {U, C}}));
  EXPECT_THAT(justifications(row_at(lines, 2)), ElementsAre(Justification{3, U}, Justification{3, C}));
}

TEST(TableLayout, OuterRulesBecomeTopAndBottomAndRulesAreNormalised) {
  const std::vector<LaidOutLine> lines =
      lay_out("|:--|\n| alpha | b | c |\n|--:|:--|:-:|--:|--:|\n| x |\n|\n", 80);
  ASSERT_EQ(lines.size(), 5U);
  // Five alignments in a rule make five columns.
  const std::vector<std::size_t> widths = {5, 3, 3, 3, 3};
  // A rule with fewer alignments than the table has columns is filled up with Unspecified; the
  // bare «|» at the end becomes five of them.
  EXPECT_EQ(rule_at(lines, 0), (LaidOutTableRule{RulePosition::Top, widths, {L, U, U, U, U}}));
  EXPECT_EQ(rule_at(lines, 2), (LaidOutTableRule{RulePosition::Middle, widths, {R, L, C, R, R}}));
  EXPECT_EQ(rule_at(lines, 4), (LaidOutTableRule{RulePosition::Bottom, widths, {U, U, U, U, U}}));
  // A rule stands above this first row, so its alignments apply and the row is not centred.
  EXPECT_THAT(justifications(row_at(lines, 1)),
              ElementsAre(Justification{5, L}, Justification{3, U}, Justification{3, U}, Justification{3, U},
                          Justification{3, U}));
  // The short row is padded with empty cells justified to their columns.
  const LaidOutTableRow& short_row = row_at(lines, 3);
  EXPECT_THAT(texts(short_row), ElementsAre("x", "", "", "", ""));
  EXPECT_THAT(justifications(short_row),
              ElementsAre(Justification{5, R}, Justification{3, L}, Justification{3, C}, Justification{3, R},
                          Justification{3, R}));
  EXPECT_EQ(short_row.cells[4].kind, LineKind::paragraph());
  // Padding is not counted in the cell: its width stays 0 and only the justification carries the
  // column's 3.
  EXPECT_EQ(short_row.cells[4].visible_width, 0U);
}

TEST(TableLayout, WideCellsWrapIntoContinuationRows) {
  // W = 9, two columns: interiors [3, 3]; the 7-wide cell needs three pieces.
  const std::vector<LaidOutLine> lines =
      lay_out("| h | i |\n|--:|:--|\n| abcdefg | xy |\n| q | r |\nafter\n", 9);
  // Header, rule, three pieces of the wide row, the «q» row and the line after the table: 1 + 1 +
  // 3 + 1 + 1 = 7. Three separators leave 9 - 3 = 6 columns for the two interiors.
  ASSERT_EQ(lines.size(), 7U);
  EXPECT_THAT(texts(row_at(lines, 2)), ElementsAre("abc", "xy"));
  EXPECT_THAT(texts(row_at(lines, 3)), ElementsAre("def", ""));
  EXPECT_THAT(texts(row_at(lines, 4)), ElementsAre("g", ""));
  EXPECT_THAT(texts(row_at(lines, 5)), ElementsAre("q", "r"));
  // Continuation rows must repeat the justification of the row they continue, or their pieces
  // would not line up beneath it.
  for (std::size_t index : {2U, 3U, 4U, 5U}) {
    EXPECT_THAT(justifications(row_at(lines, index)), ElementsAre(Justification{3, R}, Justification{3, L}));
  }
  EXPECT_EQ(text_of(std::get<LaidOutSpanLine>(lines[6].value)), "after");
}

TEST(TableLayout, ColumnsWrappedToDifferentDepthsEmptyWhenTheirPiecesEnd) {
  // Interiors [3, 3]: the first cell needs three pieces, the second two.
  const std::vector<LaidOutLine> lines = lay_out("| h | i |\n|--:|:--|\n| abcdefg | xyzw |\n| q | r |\n", 9);
  ASSERT_EQ(lines.size(), 6U);
  EXPECT_THAT(texts(row_at(lines, 2)), ElementsAre("abc", "xyz"));
  EXPECT_THAT(texts(row_at(lines, 3)), ElementsAre("def", "w"));
  EXPECT_THAT(texts(row_at(lines, 4)), ElementsAre("g", ""));
  // The second cell has run out of pieces, but it remains in the row so that the number of cells
  // still matches the columns.
  EXPECT_EQ(row_at(lines, 4).cells[1].visible_width, 0U);
  EXPECT_THAT(texts(row_at(lines, 5)), ElementsAre("q", "r"));
  for (std::size_t index : {2U, 3U, 4U, 5U}) {
    EXPECT_THAT(justifications(row_at(lines, index)), ElementsAre(Justification{3, R}, Justification{3, L}));
  }
}

TEST(TableLayout, ContinuationRowsAfterTheLastRowLeaveNoBottomRule) {
  const std::vector<LaidOutLine> lines =
      lay_out("|:--|\n| aaaa bbbb |\n|:--|\n", 8);  // one column of 8 - 2 = 6
  ASSERT_EQ(lines.size(), 4U);
  EXPECT_EQ(rule_at(lines, 0).position, RulePosition::Top);
  // The whole text is 9 wide and breaks after the blank, which stays with the first piece: 5 of
  // the 6 columns.
  EXPECT_THAT(texts(row_at(lines, 1)), ElementsAre("aaaa "));
  EXPECT_THAT(texts(row_at(lines, 2)), ElementsAre("bbbb"));
  // The wrapped row pushes the closing rule from index 2 to 3; as the table's last line it is
  // still the Bottom one.
  EXPECT_EQ(rule_at(lines, 3).position, RulePosition::Bottom);
}

TEST(TableLayout, NarrowWidthKeepsAsManyMinimalColumnsAsFit) {
  // 20 < 4 * 5 + 1: (20 - 1) / 4 = 4 columns.
  const std::vector<LaidOutLine> lines =
      lay_out("| a | b | c | d | e |\n|:--|:--|--:|--:|:-:|\n| 1 | 2 |\n", 20);
  ASSERT_EQ(lines.size(), 3U);
  // Each minimal column costs 3 plus a separator, with one more separator to close: 4 * 4 + 1 = 17
  // fits in 20, while five columns need 21. The fifth cell and its alignment are dropped, and
  // short rows are padded to four cells, not five.
  EXPECT_THAT(texts(row_at(lines, 0)), ElementsAre("a", "b", "c", "d"));
  EXPECT_EQ(rule_at(lines, 1), (LaidOutTableRule{RulePosition::Middle, {3, 3, 3, 3}, {L, L, R, R}}));
  EXPECT_THAT(texts(row_at(lines, 2)), ElementsAre("1", "2", "", ""));
}

TEST(TableLayout, WidthsOneToFourLeaveNoColumnsAndZeroTouchesNothing) {
  const std::string_view table = "|:--|\n| a | b |\n|--:|\n";
  // Even at width 4, (4 - 1) / 4 = 0 columns fit. Rows and rules then lose their contents but keep
  // their lines, and the outer rules still become Top and Bottom.
  for (std::size_t width : {1U, 2U, 3U, 4U}) {
    const std::vector<LaidOutLine> lines = lay_out(table, width);
    ASSERT_EQ(lines.size(), 3U);
    EXPECT_EQ(rule_at(lines, 0), (LaidOutTableRule{RulePosition::Top, {}, {}}));
    EXPECT_TRUE(row_at(lines, 1).cells.empty());
    EXPECT_EQ(rule_at(lines, 2), (LaidOutTableRule{RulePosition::Bottom, {}, {}}));
  }
  const std::vector<LaidOutLine> lines = lay_out(table, 0);
  ASSERT_EQ(lines.size(), 3U);
  // At width 0 the rules stay Middle, with no widths and just the alignments that were written,
  // and the cells are not emptied.
  EXPECT_EQ(rule_at(lines, 0), (LaidOutTableRule{RulePosition::Middle, {}, {L}}));
  EXPECT_THAT(row_at(lines, 1).cells, ElementsAre(testing::paragraph("a"), testing::paragraph("b")));
  EXPECT_EQ(rule_at(lines, 2), (LaidOutTableRule{RulePosition::Middle, {}, {R}}));
}

TEST(TableLayout, LoneRulesAndBlankLinesSeparateTables) {
  const std::vector<LaidOutLine> lines = lay_out("|:-:|\n\n|\n|\n\n| wide cell | b |\n\n| x | y |\n", 80);
  // The blank lines count too, at indices 1, 4 and 6. The rule at 0 is both first and last in its
  // table and comes out as Top.
  ASSERT_EQ(lines.size(), 8U);
  // A separator line with one alignment is a table of one column.
  EXPECT_EQ(rule_at(lines, 0), (LaidOutTableRule{RulePosition::Top, {3}, {C}}));
  // Separator lines with no alignment make a table of no columns: left as they are.
  EXPECT_EQ(rule_at(lines, 2), (LaidOutTableRule{RulePosition::Middle, {}, {}}));
  EXPECT_EQ(rule_at(lines, 3), (LaidOutTableRule{RulePosition::Middle, {}, {}}));
  // Tables apart fit their columns apart.
  EXPECT_THAT(justifications(row_at(lines, 5)), ElementsAre(Justification{9, C}, Justification{3, C}));
  // Had the two tables shared their columns, «x» would sit in a column 9 wide, like «wide cell».
  EXPECT_THAT(justifications(row_at(lines, 7)), ElementsAre(Justification{3, C}, Justification{3, C}));
}

TEST(TableLayout, DrawnTableFitsTheWidth) {
  const std::vector<LaidOutLine> lines = lay_out(
      "| a fairly long header | short | another long header cell |\n|:--|:-:|--:|\n"
      "| one two three four five six | x | seven eight nine ten |\n",
      40);
  ASSERT_GT(lines.size(), 3U);  // cells were wrapped
  const auto is_rule = [](const LaidOutLine& line) {
    return std::holds_alternative<LaidOutTableRule>(line.value);
  };
  // The header may wrap as well, so the rule has no fixed index and is searched for.
  const auto found = std::find_if(lines.begin(), lines.end(), is_rule);
  ASSERT_NE(found, lines.end());
  // Refers into lines, which must stay unchanged while the widths are in use.
  const std::vector<std::size_t>& widths = std::get<LaidOutTableRule>(found->value).widths;
  // One separator before each column and one after the last: three columns draw 4, leaving at most
  // 36 of the 40 for the interiors.
  std::size_t drawn = widths.size() + 1;
  for (std::size_t w : widths) drawn += w;
  EXPECT_LE(drawn, 40U);
  for (const LaidOutLine& line : lines) {
    if (const auto* r = std::get_if<LaidOutTableRow>(&line.value)) {
      // Stops the test before the loop below could index past the end of a shorter row.
      ASSERT_EQ(r->cells.size(), 3U);
      for (std::size_t i = 0; i < 3; ++i) EXPECT_LE(r->cells[i].visible_width, widths[i]);
    }
  }
}

}  // namespace
}  // namespace velmark
