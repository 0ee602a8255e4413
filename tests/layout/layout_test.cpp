/*
 * Checks the layout of a whole Markdown document into lines ready for rendering. Most tests build
 * a document from the md_ builders, pass it with a width to lay_out_text and read the result by
 * line index; the last one starts from source text and takes its width from the terminal. Widths 0
 * to 2 leave lines unwrapped, while from 3 on wide lines are cut and tables are fitted, so one
 * source line may become several output lines and later indexes shift.
 */
#include "layout/layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "layout/document_builders.h"
#include "layout/line_builders.h"
#include "layout/render_width.h"

namespace velmark {
namespace {

using ::testing::ElementsAre;
using testing::md_blank;
using testing::md_code;
using testing::md_document;
using testing::md_horizontal_rule;
using testing::md_line;
using testing::md_row;
using testing::md_rule;
using testing::md_text;
using testing::text_of;

constexpr auto C = ColumnAlignment::Center;
constexpr auto L = ColumnAlignment::Left;

// A result holds the address of its style set, not a copy, as the first test shows by comparing
// pointers. The object therefore has to outlive the laid-out texts, which a constant at namespace
// scope does.
const StyleSet STYLE;

// A wrong index or a line of another type throws, from at() or std::get, so the test fails instead
// of reading something unrelated. The reference points into text and lives no longer than it.
const LaidOutSpanLine& normal_at(const LaidOutText& text, std::size_t index) {
  return std::get<LaidOutSpanLine>(text.lines.at(index).value);
}

// Gives one entry per line so that positions match text.lines. A table row or rule and a span line
// without justification both come out as nullopt.
std::vector<std::optional<Justification>> justifications(const LaidOutText& text) {
  std::vector<std::optional<Justification>> result;
  for (const LaidOutLine& line : text.lines) {
    const auto* span_line = std::get_if<LaidOutSpanLine>(&line.value);
    result.push_back(span_line != nullptr ? span_line->justification : std::nullopt);
  }
  return result;
}

TEST(LayOutText, EmptyDocumentGivesNoLines) {
  const LaidOutText text = lay_out_text(STYLE, {}, 80);
  EXPECT_TRUE(text.lines.empty());
  EXPECT_EQ(text.render_width, 80U);
  EXPECT_EQ(text.style_set, &STYLE);
}

TEST(LayOutText, ConvertsEveryKindOfLineAndMeasuresItsPrefix) {
  MdText document = md_document({md_text(LineKind::list_item(3), "abc"), md_text(LineKind::quote(), "abc"),
                                 md_text(LineKind::header(1), "abc"), md_blank(), md_horizontal_rule(),
                                 md_row({"a", "b"}), md_rule({L, C})});
  // The fence goes in as a second line but yields no output: eight input lines give the seven
  // asserted below, and the quote is still at index 1.
  document.lines.insert(document.lines.begin() + 1, MdLine{MdLine::CodeFence{{LineKind::paragraph(), {}}}});
  const LaidOutText text = lay_out_text(STYLE, std::move(document), 0);
  ASSERT_EQ(text.lines.size(), 7U);
  // The visible width includes the prefix: a level 3 item adds 5 columns to the 3 of "abc", a
  // quote adds 2 and a header none.
  EXPECT_EQ(normal_at(text, 0).visible_width, 8U);
  EXPECT_EQ(normal_at(text, 1).visible_width, 5U);
  EXPECT_EQ(normal_at(text, 2).visible_width, 3U);
  EXPECT_EQ(normal_at(text, 3), (LaidOutSpanLine{{}, LineKind::paragraph(), std::nullopt, 0}));
  EXPECT_TRUE(std::holds_alternative<LaidOutLine::HorizontalRule>(text.lines[4].value));
  // At width 0 tables stay as converted.
  const auto& row = std::get<LaidOutTableRow>(text.lines[5].value);
  EXPECT_THAT(row.cells, ElementsAre(testing::paragraph("a"), testing::paragraph("b")));
  EXPECT_EQ(std::get<LaidOutTableRule>(text.lines[6].value),
            (LaidOutTableRule{RulePosition::Middle, {}, {L, C}}));
}

TEST(LayOutText, CodeBlocksShareTheirWidestLine) {
  const LaidOutText text = lay_out_text(
      STYLE,
      md_document({md_code("abc"), md_code("abcdefghij"), md_code(""), md_blank(), md_code("12345"),
                   md_row({"t"}), md_code("x"), md_text(LineKind::paragraph(), "plain"), md_code("yy")}),
      80);
  const Justification ten{10, L}, five{5, L}, one{1, L}, two{2, L};
  // A block is a run of adjacent code lines, and the empty code line belongs to it, hence three
  // tens. The blank, the table row and the plain paragraph each end a block, so the 5, 1 and 2 are
  // measured apart.
  EXPECT_THAT(justifications(text),
              ElementsAre(ten, ten, ten, std::nullopt, five, std::nullopt, one, std::nullopt, two));
  // The table cell is justified to its column, not to a code block.
  EXPECT_EQ(std::get<LaidOutTableRow>(text.lines[5].value).cells[0].justification, (Justification{3, C}));
}

TEST(LayOutText, WrappedCodeBlocksAreNoWiderThanTheRenderWidth) {
  const LaidOutText text = lay_out_text(STYLE, md_document({md_code("ab cdefghij"), md_code("z")}), 4);
  // The 11 columns of the first line are cut into 4, 4 and 3, and "z" makes the fourth line. Its
  // justification is 4 as well, because the width is shared by the whole block.
  ASSERT_EQ(text.lines.size(), 4U);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(normal_at(text, i).kind, LineKind::code());
    EXPECT_EQ(normal_at(text, i).justification, (Justification{4, L}));
  }
  EXPECT_EQ(text_of(normal_at(text, 0)), "ab c");
  EXPECT_EQ(text_of(normal_at(text, 1)), "defg");
  EXPECT_EQ(text_of(normal_at(text, 2)), "hij");
}

TEST(LayOutText, CodeBlockWidthIsTheSmallerOfWidestLineAndRenderWidth) {
  // Block of widths 11 and 1. Below 3 nothing is wrapped and the block keeps its
  // widest line; from 3 on the render width caps it; a wide page leaves it alone.
  const struct {
    std::size_t render_width;
    std::size_t block_width;
  } cases[] = {{0, 11}, {1, 11}, {2, 11}, {3, 3}, {10, 10}, {11, 11}, {12, 11}, {80, 11}};
  for (const auto& c : cases) {
    const LaidOutText text =
        lay_out_text(STYLE, md_document({md_code("ab cdefghij"), md_code("z")}), c.render_width);
    for (const auto& justification : justifications(text)) {
      EXPECT_EQ(justification, (Justification{c.block_width, L})) << c.render_width;
    }
  }
}

TEST(LayOutText, WrapsOnlyLinesWiderThanTheWidthAndOnlyFromThree) {
  const auto lay_out = [](std::size_t width) {
    return lay_out_text(
        STYLE,
        md_document({md_text(LineKind::paragraph(), "aaa bbb"), md_text(LineKind::paragraph(), "cc dd"),
                     md_text(LineKind::list_item(0), "eeee")}),
        width);
  };
  // Below 3 the three source lines come through uncut, even at widths where none of them fits.
  for (std::size_t width : {0U, 1U, 2U}) EXPECT_EQ(lay_out(width).lines.size(), 3U) << width;
  // "aaa bbb" (7) is one wider than 6: wrapped; "cc dd" (5) and the item (6) fit.
  const LaidOutText at_six = lay_out(6);
  ASSERT_EQ(at_six.lines.size(), 4U);
  EXPECT_EQ(text_of(normal_at(at_six, 0)), "aaa ");
  EXPECT_EQ(text_of(normal_at(at_six, 1)), "bbb");
  EXPECT_EQ(text_of(normal_at(at_six, 2)), "cc dd");
  // An item of level 0 has a prefix of 2, so "eeee" makes exactly 6 and stays whole.
  EXPECT_EQ(normal_at(at_six, 3).visible_width, 6U);
  EXPECT_EQ(lay_out(3).lines.size(), 6U);  // «aaa»«bbb», «cc »«dd», «e»«eee»
  EXPECT_EQ(lay_out(7).lines.size(), 3U);
}

TEST(LayOutText, TablesAreFittedBeforeLinesAreWrapped) {
  // W = 9: two columns of 3. Cell pieces become continuation rows; the wide
  // paragraph after the table is wrapped on its own.
  const LaidOutText text = lay_out_text(
      STYLE,
      md_document({md_row({"abcdefg", "b"}), md_blank(), md_text(LineKind::paragraph(), "0123456789")}), 9);
  // Three borders leave 9 - 3 = 6 columns for two cells, so "abcdefg" takes rows 0 to 2. The blank
  // line is at 3 and the paragraph pieces are at 4 and 5. Row 2 holds only the last piece, yet is
  // justified like the first.
  ASSERT_EQ(text.lines.size(), 6U);
  EXPECT_EQ(std::get<LaidOutTableRow>(text.lines[2].value).cells[0].justification, (Justification{3, C}));
  EXPECT_EQ(text_of(normal_at(text, 4)), "012345678");
  EXPECT_EQ(text_of(normal_at(text, 5)), "9");
}

TEST(LayOutText, SpansStayViewsIntoTheSource) {
  const std::string source = "one two three four five six seven";
  const LaidOutText text = lay_out_text(STYLE, md_document({md_text(LineKind::quote(), source)}), 10);
  ASSERT_GT(text.lines.size(), 1U);
  // Spans whose text had been copied would point outside source. Both ends are checked, so source
  // must stay alive and unchanged while text is in use.
  for (const LaidOutLine& line : text.lines) {
    for (const Span& span : std::get<LaidOutSpanLine>(line.value).spans) {
      EXPECT_GE(span.text.data(), source.data());
      EXPECT_LE(span.text.data() + span.text.size(), source.data() + source.size());
    }
  }
}

TEST(LayOutForTerminal, ParsesAndUsesTheTerminalWidth) {
  const std::string source = "# Title\n\nSome text.\n";
  const LaidOutText text = lay_out_for_terminal(STYLE, source);
  // The width depends on where the test runs, so it is compared with a second query rather than a
  // number. The header check holds at whatever width comes back, since pieces of a header keep its
  // kind.
  EXPECT_EQ(text.render_width, current_render_width());
  ASSERT_FALSE(text.lines.empty());
  EXPECT_EQ(normal_at(text, 0).kind, LineKind::header(1));
}

}  // namespace
}  // namespace velmark
