#include "layout/stream_layout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "layout/display_width.h"
#include "layout/laid_out_lines.h"
#include "markdown/simplify.h"
#include "markdown/source_lines.h"

namespace velmark {
namespace {

using ::testing::ElementsAre;
using testing::lay_out;
using testing::row_at;
using testing::rule_at;
using testing::span_line_at;
using testing::text_of;

constexpr auto C = ColumnAlignment::Center;
constexpr auto L = ColumnAlignment::Left;

std::vector<std::optional<Justification>> justifications(const std::vector<LaidOutLine>& lines) {
  std::vector<std::optional<Justification>> result;
  for (const LaidOutLine& line : lines) {
    const auto* span_line = std::get_if<LaidOutSpanLine>(&line.value);
    result.push_back(span_line != nullptr ? span_line->justification : std::nullopt);
  }
  return result;
}

TEST(LayOutLines, EmptyDocumentGivesNoLines) { EXPECT_TRUE(lay_out("", 80).empty()); }

// A sink that stops after its first line: nothing more is laid out, whatever block
// the layout is in.
TEST(LayOutLines, StopsWhenTheSinkSaysSo) {
  class FirstLineOnly final : public LaidOutLineSink {
   public:
    bool take(const LaidOutLine& /*line*/) override { return ++taken == 1 ? false : true; }
    int taken = 0;
  };
  for (const std::string_view text :
       {"one\ntwo\n", "    code\n    block\nafter\n", "| a |\n|---|\n| b |\nafter\n", "a b c d e f g h\n"}) {
    TextLines source(text);
    FirstLineOnly sink;
    EXPECT_FALSE(lay_out_lines(source, 5, sink)) << text;
    EXPECT_EQ(sink.taken, 1) << text;
  }
}

TEST(LayOutLines, ConvertsEveryKindOfLineAndMeasuresItsPrefix) {
  // Fence lines only mark a code block; they are no output lines.
  const std::vector<LaidOutLine> lines =
      lay_out("   * abc\n```\n```\n> abc\n# abc\n\n---\n| a | b |\n|:--|:-:|\n", 0);
  ASSERT_EQ(lines.size(), 7U);
  EXPECT_EQ(span_line_at(lines, 0).visible_width, 8U);
  EXPECT_EQ(span_line_at(lines, 1).visible_width, 5U);
  EXPECT_EQ(span_line_at(lines, 2).visible_width, 3U);
  EXPECT_EQ(span_line_at(lines, 3), (LaidOutSpanLine{{}, LineKind::paragraph(), std::nullopt, 0}));
  EXPECT_TRUE(std::holds_alternative<LaidOutLine::HorizontalRule>(lines[4].value));
  // At width 0 tables stay as converted.
  EXPECT_THAT(row_at(lines, 5).cells, ElementsAre(testing::paragraph("a"), testing::paragraph("b")));
  EXPECT_EQ(rule_at(lines, 6), (LaidOutTableRule{RulePosition::Middle, {}, {L, C}}));
}

TEST(LayOutLines, CodeBlocksShareTheirWidestLine) {
  const std::vector<LaidOutLine> lines =
      lay_out("    abc\n    abcdefghij\n    \n\n    12345\n| t |\n    x\nplain\n    yy\n", 80);
  const Justification ten{10, L}, five{5, L}, one{1, L}, two{2, L};
  EXPECT_THAT(justifications(lines),
              ElementsAre(ten, ten, ten, std::nullopt, five, std::nullopt, one, std::nullopt, two));
  // The table cell is justified to its column, not to a code block.
  EXPECT_EQ(row_at(lines, 5).cells[0].justification, (Justification{3, C}));
}

TEST(LayOutLines, WrappedCodeBlocksAreNoWiderThanTheRenderWidth) {
  const std::vector<LaidOutLine> lines = lay_out("    ab cdefghij\n    z\n", 4);
  ASSERT_EQ(lines.size(), 4U);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(span_line_at(lines, i).kind, LineKind::code());
    EXPECT_EQ(span_line_at(lines, i).justification, (Justification{4, L}));
  }
  EXPECT_EQ(text_of(span_line_at(lines, 0)), "ab c");
  EXPECT_EQ(text_of(span_line_at(lines, 1)), "defg");
  EXPECT_EQ(text_of(span_line_at(lines, 2)), "hij");
}

TEST(LayOutLines, CodeBlockWidthIsTheSmallerOfWidestLineAndRenderWidth) {
  // Block of widths 11 and 1. Below 3 nothing is wrapped and the block keeps its
  // widest line; from 3 on the render width caps it; a wide page leaves it alone.
  const struct {
    std::size_t render_width;
    std::size_t block_width;
  } cases[] = {{0, 11}, {1, 11}, {2, 11}, {3, 3}, {10, 10}, {11, 11}, {12, 11}, {80, 11}};
  for (const auto& c : cases) {
    for (const auto& justification : justifications(lay_out("    ab cdefghij\n    z\n", c.render_width))) {
      EXPECT_EQ(justification, (Justification{c.block_width, L})) << c.render_width;
    }
  }
}

TEST(LayOutLines, WrapsOnlyLinesWiderThanTheWidthAndOnlyFromThree) {
  const std::string_view text = "aaa bbb\ncc dd\n* eeee\n";
  for (std::size_t width : {0U, 1U, 2U}) EXPECT_EQ(lay_out(text, width).size(), 3U) << width;
  // "aaa bbb" (7) is one wider than 6: wrapped; "cc dd" (5) and the item (6) fit.
  const std::vector<LaidOutLine> at_six = lay_out(text, 6);
  ASSERT_EQ(at_six.size(), 4U);
  EXPECT_EQ(text_of(span_line_at(at_six, 0)), "aaa ");
  EXPECT_EQ(text_of(span_line_at(at_six, 1)), "bbb");
  EXPECT_EQ(text_of(span_line_at(at_six, 2)), "cc dd");
  EXPECT_EQ(span_line_at(at_six, 3).visible_width, 6U);
  EXPECT_EQ(lay_out(text, 3).size(), 6U);  // «aaa»«bbb», «cc »«dd», «e»«eee»
  EXPECT_EQ(lay_out(text, 7).size(), 3U);
}

TEST(LayOutLines, TablesAreFittedBeforeLinesAreWrapped) {
  // W = 9: two columns of 3. Cell pieces become continuation rows; the wide
  // paragraph after the table is wrapped on its own.
  const std::vector<LaidOutLine> lines = lay_out("| abcdefg | b |\n\n0123456789\n", 9);
  ASSERT_EQ(lines.size(), 6U);
  EXPECT_EQ(row_at(lines, 2).cells[0].justification, (Justification{3, C}));
  EXPECT_EQ(text_of(span_line_at(lines, 4)), "012345678");
  EXPECT_EQ(text_of(span_line_at(lines, 5)), "9");
}

TEST(LayOutLines, SpansStayViewsIntoTheSource) {
  const std::string source = "> one two three four five six seven";
  const std::vector<LaidOutLine> lines = lay_out(source, 10);
  ASSERT_GT(lines.size(), 1U);
  for (const LaidOutLine& line : lines) {
    for (const Span& span : std::get<LaidOutSpanLine>(line.value).spans) {
      EXPECT_GE(span.text.data(), source.data());
      EXPECT_LE(span.text.data() + span.text.size(), source.data() + source.size());
    }
  }
}

// Every line in a text form, made as it is taken: spans of a block laid out from
// copies of its lines are valid only until the block ends.
class DescribedLines final : public LaidOutLineSink {
 public:
  bool take(const LaidOutLine& line) override {
    std::visit([this](const auto& value) { add(value); }, line.value);
    out_ << '\n';
    return true;
  }
  std::string text() const { return out_.str(); }

 private:
  void add(const LaidOutSpanLine& line) {
    out_ << int{line.kind.tag} << '/' << int{line.kind.level} << ' ' << line.visible_width;
    if (line.justification) {
      out_ << " j" << line.justification->width << '/' << static_cast<int>(line.justification->alignment);
    }
    for (const Span& span : line.spans) {
      out_ << " [" << span.text << ']' << span.bold << span.italic << span.code << span.strikeout;
    }
  }
  void add(const LaidOutTableRow& row) {
    for (const LaidOutSpanLine& cell : row.cells) {
      out_ << " |";
      add(cell);
    }
  }
  void add(const LaidOutTableRule& rule) {
    out_ << "rule " << static_cast<int>(rule.position);
    for (std::size_t i = 0; i < rule.widths.size(); ++i) {
      out_ << ' ' << rule.widths[i] << '/' << static_cast<int>(rule.alignments[i]);
    }
  }
  void add(const LaidOutLine::HorizontalRule&) { out_ << "hr"; }

  std::ostringstream out_;
};

std::string described(std::string_view text, bool simplify, std::size_t width, std::size_t hold_limit) {
  DescribedLines sink;
  if (simplify) {
    SimplifiedLines source(text);
    EXPECT_TRUE(lay_out_lines(source, width, sink, hold_limit));
  } else {
    TextLines source(text);
    EXPECT_TRUE(lay_out_lines(source, width, sink, hold_limit));
  }
  return sink.text();
}

// A block's lines are parsed once and held; of a block too large to hold, the lines
// past the limit are read again. Either way, and whether a line is read from the
// text or from a copy of its simplified form, the block comes out the same.
TEST(LayOutLines, BlocksReadAgainComeOutAsHeldOnes) {
  std::string long_table = "| [name](url) | <b>what</b> it does |\n|:--|--:|\n";
  for (int i = 0; i < 200; ++i)
    long_table += "| [x" + std::to_string(i) + "] | a cell that is long enough |\n";
  const std::string_view documents[] = {
      "| a | b |\n|:-|-:|\n| [a cell](much wider) than its column | b |\n| * item | > quote |\n|\n\n|x|\n",
      "|\n|\n| [a] |\n",
      "|\n|\n|\n\n|\n",
      "|\n|\r\n| \n|\nafter\n|x|\n",
      "    [code] <i>line</i> one\n    two\n```\n[fenced] <b>\n```\n\ttab [x]\n",
      "| [a] |\n    [code]\n| b |\n",
      long_table,
  };
  for (const std::string_view document : documents) {
    for (const bool simplify : {false, true}) {
      for (const std::size_t width : {0U, 4U, 9U, 40U}) {
        const std::string held = described(document, simplify, width, BLOCK_HOLD_LIMIT);
        for (const std::size_t limit : {0U, 200U, 3000U}) {
          EXPECT_EQ(described(document, simplify, width, limit), held)
              << document << " simplified " << simplify << " at " << width << " holding " << limit;
        }
      }
    }
  }
}

// A run of lone-bar lines is passed on without reading each line, unless other table
// lines follow it: either way it comes out as a run of lines a bar and blanks make.
TEST(LayOutLines, RunsOfLoneBarsComeOutAsOtherLinesWithoutCells) {
  const struct {
    std::string_view bars;
    std::string_view blanks;
  } cases[] = {
      {"|\n|\n|\n", "|  \n|  \n|  \n"},
      {"|\n|\n|\r\n|", "|  \n|  \n|  \n|  "},
      {"|\n|\nx\n|\n", "|  \n|  \nx\n|  \n"},
      {"|\n|\n|:-|\n| a |\n|\n", "|  \n|  \n|:-|\n| a |\n|  \n"},
  };
  for (const auto& c : cases) {
    for (const std::size_t width : {0U, 1U, 4U, 40U}) {
      EXPECT_EQ(described(c.bars, true, width, BLOCK_HOLD_LIMIT),
                described(c.blanks, true, width, BLOCK_HOLD_LIMIT))
          << c.bars << " at " << width;
    }
  }
}

// The layout reuses its lines, rows and pieces from block to block: a document laid
// out after another, in the same run, comes out as it does alone.
TEST(LayOutLines, NothingOfABlockStaysForTheNext) {
  const std::string_view blocks[] = {
      "| a cell wide enough to wrap into many pieces | b | c |\n|:-|-:|:-:|\n"
      "| x | y z w v u t s r q p |\n| only |\n",
      "| one | two |\n| three |\n",
      "    [code] line one that is long enough to wrap\n    two\n",
      "* a list item whose text is long enough to be wrapped at every width tried here\n"
      "> quote\n# head\n---\n",
      "|\n|---|\n",
  };
  for (const std::size_t width : {0U, 9U, 40U}) {
    for (const std::string_view first : blocks) {
      for (const std::string_view second : blocks) {
        const std::string both = std::string(first) + "\n" + std::string(second);
        EXPECT_EQ(described(both, false, width, BLOCK_HOLD_LIMIT),
                  described(first, false, width, BLOCK_HOLD_LIMIT) +
                      described("\n", false, width, BLOCK_HOLD_LIMIT) +
                      described(second, false, width, BLOCK_HOLD_LIMIT))
            << first << "then\n"
            << second << " at " << width;
      }
    }
  }
}

// A row is made in the storage of the rows before it, continuation rows included:
// the cells a short row lacks are empty, whatever was there.
TEST(LayOutLines, ShortRowsAfterWrappedOnesGetEmptyCells) {
  EXPECT_EQ(described("| abc defg hij | x |\n| a | b |\n| y |\n", false, 12, BLOCK_HOLD_LIMIT),
            " |0/0 4 j6/2 [abc]0000 [ ]0000 |0/0 1 j3/2 [x]0000\n"
            " |0/0 5 j6/2 [defg]0000 [ ]0000 |0/0 0 j3/2\n"
            " |0/0 3 j6/2 [hij]0000 |0/0 0 j3/2\n"
            " |0/0 1 j6/2 [a]0000 |0/0 1 j3/2 [b]0000\n"
            " |0/0 1 j6/2 [y]0000 |0/0 0 j3/2\n");
}

// The span lines and cells of a laid-out text, wrapped pieces and continuation
// cells among them.
std::vector<LaidOutSpanLine> span_lines_and_cells(const std::vector<LaidOutLine>& lines) {
  std::vector<LaidOutSpanLine> result;
  for (const LaidOutLine& line : lines) {
    if (const auto* span_line = std::get_if<LaidOutSpanLine>(&line.value)) result.push_back(*span_line);
    if (const auto* row = std::get_if<LaidOutTableRow>(&line.value)) {
      result.insert(result.end(), row->cells.begin(), row->cells.end());
    }
  }
  return result;
}

bool holds_control_byte(const LaidOutSpanLine& line) {
  for (const Span& span : line.spans) {
    for (const char c : span.text) {
      if (may_begin_terminal_control(static_cast<unsigned char>(c))) return true;
    }
  }
  return false;
}

// The writer copies the texts of a line marked clean without a look: every line
// or cell holding a byte that may begin a control or a tab must say so, however
// it is wrapped or cut into continuation cells; and in a text without one, every
// line says it holds none.
TEST(LayOutLines, LinesSayWhetherTheirTextsMayHoldControls) {
  const std::string with_controls =
      "a tab\tin a line that wraps over pieces\n"
      "an escape \x1b[2J, a C1 \xc2\x9b control and a no-break\xc2\xa0space\n"
      "- a list item with a \x7f DEL\n"
      "| head | cell |\n|---|---|\n| short | a wrapped\tcell with a tab |\n";
  std::size_t marked = 0;
  for (const LaidOutSpanLine& line : span_lines_and_cells(lay_out(with_controls, 12))) {
    if (holds_control_byte(line)) {
      EXPECT_TRUE(line.may_hold_controls) << text_of(line);
      ++marked;
    }
  }
  EXPECT_GE(marked, 4U);

  const std::string clean =
      "# A header\nclean words that wrap over several pieces, caf\xc3\xa9 \xe2\x80\xa6\n"
      "- a list item\n> a quote\n"
      "| head | cell |\n|---|---|\n| short | a cell that wraps over rows |\n";
  std::size_t lines = 0;
  for (const LaidOutSpanLine& line : span_lines_and_cells(lay_out(clean, 12))) {
    if (line.spans.empty()) continue;
    EXPECT_FALSE(line.may_hold_controls) << text_of(line);
    ++lines;
  }
  EXPECT_GE(lines, 10U);
}

}  // namespace
}  // namespace velmark
