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
#include "layout/laid_out_lines.h"

namespace velmark {
namespace {

using testing::lay_out;

std::string repeated(std::string_view piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}
constexpr std::size_t EXTREME_WIDTHS[] = {0, 1, 2, 3, 4, 5, 80, 65535};

std::string without_blanks(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

// The bytes of every span line's spans, blanks left out, in order.
std::string span_line_bytes(const std::vector<LaidOutLine>& lines) {
  std::string bytes;
  for (const LaidOutLine& line : lines) {
    if (const auto* span_line = std::get_if<LaidOutSpanLine>(&line.value)) {
      for (const Span& span : span_line->spans) bytes += without_blanks(span.text);
    }
  }
  return bytes;
}

std::size_t count_rows(const std::vector<LaidOutLine>& lines) {
  std::size_t rows = 0;
  for (const LaidOutLine& line : lines) rows += std::holds_alternative<LaidOutTableRow>(line.value);
  return rows;
}

TEST(LayoutLimits, TenMegabyteWord) {
  const std::string item = "* **" + std::string(10 << 20, 'a') + "**";
  const std::size_t word = 10 << 20;
  for (std::size_t width : {0U, 1U, 2U, 80U, 65535U}) {
    // Chunks are cut to the room beside the bullet, so every piece holds width - 2.
    const std::size_t expected = width < 3 ? 1 : (word + width - 3) / (width - 2);
    EXPECT_EQ(lay_out(item, width).size(), expected) << width;
  }
}

TEST(LayoutLimits, MegabyteWordAtTheNarrowestWrappingWidth) {
  const std::string word(1 << 20, 'a');
  EXPECT_EQ(lay_out(word, 3).size(), (word.size() + 2) / 3);
}

TEST(LayoutLimits, TenThousandColumns) {
  std::string wide_row = "|";
  for (int i = 0; i < 10000; ++i) wide_row += " cell " + std::to_string(i) + " |";
  wide_row += "\n";
  const std::string table = wide_row + "|" + repeated("--:|", 10000) + "\n" + repeated(wide_row, 20);
  for (std::size_t width : EXTREME_WIDTHS) {
    const std::vector<LaidOutLine> lines = lay_out(table, width);
    const auto rule_line = std::find_if(lines.begin(), lines.end(), [](const LaidOutLine& line) {
      return std::holds_alternative<LaidOutTableRule>(line.value);
    });
    ASSERT_NE(rule_line, lines.end());
    const auto& rule = std::get<LaidOutTableRule>(rule_line->value);
    const std::size_t columns = width == 0 ? 0 : width >= 40001 ? 10000 : (width - 1) / 4;
    EXPECT_EQ(rule.widths.size(), columns) << width;
    EXPECT_GE(count_rows(lines), 21U);
  }
}

TEST(LayoutLimits, HundredThousandRowsThatAllWrap) {
  const std::string table = "|:--|\n" + repeated("| aaaa bbbb |\n", 100000) + "|:--|\n";
  // One column of 8 - 2 = 6: every row gets one continuation row.
  const std::vector<LaidOutLine> lines = lay_out(table, 8);
  EXPECT_EQ(lines.size(), 200002U);
  EXPECT_EQ(std::get<LaidOutTableRule>(lines.back().value).position, RulePosition::Bottom);
}

TEST(LayoutLimits, MixedDocumentAtExtremeWidths) {
  const std::string long_text(5000, 'x');
  const std::string spaced = "word \u4E00\u4E00 \xFF\xFE " + long_text + " tail";
  std::string document;
  for (const char* bullet : {"* ", " * ", "  * ", "   * "}) document += bullet + spaced + "\n";
  document += "> *" + spaced + "*\n";
  document += "######## **x** " + spaced + "\n";
  document += "    " + spaced + "\n";
  document += "|  | " + spaced + " | \u4E00 |\n|\n| " + spaced + " |\n";
  for (std::size_t width : EXTREME_WIDTHS) {
    const std::vector<LaidOutLine> text = lay_out(document, width);

    // Wrapping may only break lines at blanks: every other byte of the span lines
    // is still there, in order. (Table cells may lose text to fit; they are not
    // span lines.)
    std::string expected;
    for (int copy = 0; copy < 7; ++copy) expected += without_blanks(spaced);
    // (A character, not "x": g++ 12 reports a false -Wrestrict in the inlined insert.)
    expected.insert(expected.size() - 2 * without_blanks(spaced).size(), 1, 'x');
    EXPECT_EQ(span_line_bytes(text), expected) << width;

    std::size_t span_lines = 0;
    for (const LaidOutLine& line : text) {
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
