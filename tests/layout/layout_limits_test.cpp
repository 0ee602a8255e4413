// Hostile sizes and widths: each must lay out without crashing, reading out of
// bounds or taking quadratic time (left to the sanitizer build and the test
// timeout; nothing here measures time).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "layout/display_width.h"
#include "layout/document_builders.h"
#include "layout/layout.h"
#include "layout/tables.h"

namespace velmark {
namespace {

using testing::md_document;
using testing::md_line;
using testing::md_row;
using testing::md_rule;

const StyleSet STYLE;
constexpr std::size_t EXTREME_WIDTHS[] = {0, 1, 2, 3, 4, 5, 80, 65535};

std::string without_blanks(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

// The bytes of every span line's spans, blanks left out, in order.
std::string span_line_bytes(const LaidOutText& text) {
  std::string bytes;
  for (const LaidOutLine& line : text.lines) {
    if (const auto* span_line = std::get_if<LaidOutSpanLine>(&line.value)) {
      for (const Span& span : span_line->spans) bytes += without_blanks(span.text);
    }
  }
  return bytes;
}

std::size_t count_rows(const LaidOutText& text) {
  std::size_t rows = 0;
  for (const LaidOutLine& line : text.lines) rows += std::holds_alternative<LaidOutTableRow>(line.value);
  return rows;
}

TEST(LayoutLimits, TenMegabyteWord) {
  const std::string word(10 << 20, 'a');
  for (std::size_t width : {0U, 1U, 2U, 80U, 65535U}) {
    const LaidOutText text =
        lay_out_text(STYLE, md_document({md_line(LineKind::list_item(0), {{word, true}})}), width);
    // Chunks are cut to the room beside the bullet, so every piece holds width - 2.
    const std::size_t expected = width < 3 ? 1 : (word.size() + width - 3) / (width - 2);
    EXPECT_EQ(text.lines.size(), expected) << width;
  }
}

TEST(LayoutLimits, MegabyteWordAtTheNarrowestWrappingWidth) {
  const std::string word(1 << 20, 'a');
  const LaidOutText text = lay_out_text(STYLE, md_document({md_line(LineKind::paragraph(), {{word}})}), 3);
  EXPECT_EQ(text.lines.size(), (word.size() + 2) / 3);
}

TEST(LayoutLimits, TenThousandColumns) {
  std::vector<std::string> cells;
  for (int i = 0; i < 10000; ++i) cells.push_back("cell " + std::to_string(i));
  TableCells wide_row;
  for (const std::string& cell : cells) wide_row.cells.push_back({LineKind::paragraph(), {{cell}}});
  for (std::size_t width : EXTREME_WIDTHS) {
    std::vector<MdLine> lines;
    lines.push_back({MdLine::TableRow{wide_row}});
    lines.push_back(md_rule(std::vector<ColumnAlignment>(10000, ColumnAlignment::Right)));
    for (int i = 0; i < 20; ++i) lines.push_back({MdLine::TableRow{wide_row}});
    const LaidOutText text = lay_out_text(STYLE, md_document(std::move(lines)), width);
    const auto rule_line = std::find_if(text.lines.begin(), text.lines.end(), [](const LaidOutLine& line) {
      return std::holds_alternative<LaidOutTableRule>(line.value);
    });
    ASSERT_NE(rule_line, text.lines.end());
    const auto& rule = std::get<LaidOutTableRule>(rule_line->value);
    const std::size_t columns = width == 0 ? 0 : width >= 40001 ? 10000 : (width - 1) / 4;
    EXPECT_EQ(rule.widths.size(), columns) << width;
    EXPECT_GE(count_rows(text), 21U);
  }
}

TEST(LayoutLimits, HundredThousandRowsThatAllWrap) {
  std::vector<MdLine> lines;
  lines.push_back(md_rule({ColumnAlignment::Left}));
  for (int i = 0; i < 100000; ++i) lines.push_back(md_row({"aaaa bbbb"}));
  lines.push_back(md_rule({ColumnAlignment::Left}));
  // One column of 8 - 2 = 6: every row gets one continuation row.
  const LaidOutText text = lay_out_text(STYLE, md_document(std::move(lines)), 8);
  EXPECT_EQ(text.lines.size(), 200002U);
  EXPECT_EQ(std::get<LaidOutTableRule>(text.lines.back().value).position, RulePosition::Bottom);
}

TEST(LayoutLimits, MixedDocumentAtExtremeWidths) {
  const std::string long_text(5000, 'x');
  const std::string spaced = "word \u4E00\u4E00 \xFF\xFE " + long_text + " tail";
  for (std::size_t width : EXTREME_WIDTHS) {
    std::vector<MdLine> lines;
    for (std::uint8_t depth = 0; depth < 4; ++depth)
      lines.push_back(md_line(LineKind::list_item(depth), {{spaced}}));
    lines.push_back(md_line(LineKind::quote(), {{spaced, false, true}}));
    lines.push_back(md_line(LineKind::header(8), {{"x"}, {" "}, {spaced}}));
    lines.push_back(testing::md_code(spaced));
    lines.push_back(md_row({"", spaced, "\u4E00"}));
    lines.push_back(md_rule({}));
    lines.push_back(md_row({spaced}));
    const LaidOutText text = lay_out_text(STYLE, md_document(std::move(lines)), width);

    // Wrapping may only break lines at blanks: every other byte of the span lines
    // is still there, in order. (Table cells may lose text to fit; they are not
    // span lines.)
    std::string expected;
    for (int copy = 0; copy < 7; ++copy) expected += without_blanks(spaced);
    expected.insert(expected.size() - 2 * without_blanks(spaced).size(), "x");
    EXPECT_EQ(span_line_bytes(text), expected) << width;

    std::size_t span_lines = 0;
    for (const LaidOutLine& line : text.lines) {
      const auto* span_line = std::get_if<LaidOutSpanLine>(&line.value);
      if (span_line == nullptr) continue;
      ++span_lines;
      std::size_t measured = prefix_width(span_line->kind);
      for (const Span& span : span_line->spans) measured += display_width(span.text);
      EXPECT_EQ(span_line->visible_width, measured) << width;
      // Where every prefix fits, every piece fits the width.
      if (width >= 80) {
        EXPECT_LE(span_line->visible_width, width);
      }
    }
    // Below 3 nothing is wrapped: one line per source line.
    if (width < 3) {
      EXPECT_EQ(span_lines, 7U) << width;
    } else if (width < 65535) {
      EXPECT_GT(span_lines, 7U) << width;
    }
  }
}

}  // namespace
}  // namespace velmark
