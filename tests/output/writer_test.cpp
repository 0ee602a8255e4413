#include "output/writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "layout/display_width.h"
#include "layout/laid_out.h"
#include "layout/laid_out_lines.h"
#include "output/encoded_styles.h"
#include "output/escape.h"
#include "output/fills.h"
#include "support/escape_notation.h"
#include "support/run_tokens.h"

namespace velmark {
namespace {

using testing::esc;

// One space as a styled piece of its own. It stands for a one-column fill as well as for the space
// after a bullet or quote mark and each indent step of a list. These pieces are not merged with
// the text beside them, so expected strings must repeat the whole sequence for each.
const std::string PARAGRAPH_SPACE = esc("ESC[38;5;12m ESC[39m");
const std::string BULLET = esc("ESC[48;5;12mESC[38;5;11m\u27E1ESC[49mESC[39m");

// A span with no flags set. Where cases spell a Span out, the flags after the text are bold,
// italic, code and strikeout, in that order.
Span plain(std::string_view text) { return {text}; }

// The justification is set after the conversion and replaces whatever to_laid_out left there, so a
// line made without one has no width to be filled to.
LaidOutSpanLine line_of(LineKind kind, std::vector<Span> spans,
                        std::optional<Justification> justification = {}) {
  LaidOutSpanLine line = to_laid_out(SpanLine{kind, std::move(spans)});
  line.justification = justification;
  return line;
}

// The name is the first argument of the TEST_F cases below. GoogleTest builds a new object for
// each test, so a changed style_set lasts for one test.
class Writer : public ::testing::Test {
 protected:
  // The lines through the program's line writer, into a string.
  std::string text_of(const std::vector<LaidOutLine>& lines, std::size_t render_width) {
    std::string out;
    StringSink sink(out);
    // The writer is made anew for each call, after any change a test made to style_set, and it
    // must be flushed before the string is returned, since it may still hold text.
    LineWriter writer(style_set, render_width, sink);
    for (const LaidOutLine& line : lines) EXPECT_TRUE(writer.take(line));
    writer.flush();
    return out;
  }
  // One line as written, without its line feed.
  std::string line_text(const LaidOutLine& line, std::size_t render_width) {
    std::string out = text_of({line}, render_width);
    EXPECT_TRUE(out.ends_with('\n'));
    out.pop_back();
    return out;
  }

  StyleSet style_set = program_style_set();
};

TEST_F(Writer, TwoLineDocument) {
  std::vector<LaidOutLine> lines;
  // Centring "Hi" in 20 columns leaves 18 over, and half of them, 9, go to the left. Nothing is
  // written on the right.
  lines.push_back({line_of(LineKind::header(1), {plain("Hi")})});
  lines.push_back({line_of(LineKind::paragraph(), {plain("Some "), Span{"bold", true}, plain(" text.")})});
  EXPECT_EQ(text_of(lines, 20),
            esc("ESC[38;5;12m         ESC[39mESC[38;2;255;187;0mESC[1mESC[4mHiESC[0m\n"
                "ESC[38;5;12mSome ESC[39mESC[38;5;14mESC[1mboldESC[0mESC[38;5;12m text.ESC[39m\n"));
}

// No lines give no bytes at all, while a line without spans gives its line feed and no colour
// sequences.
TEST_F(Writer, EmptyTextAndEmptyLine) {
  EXPECT_EQ(text_of({}, 20), "");
  EXPECT_EQ(text_of({{line_of(LineKind::paragraph(), {})}}, 20), "\n");
}

struct LineCase {
  const char* name;
  LaidOutSpanLine line;
  std::size_t render_width;
  std::string expected;
};

TEST_F(Writer, SpanLines) {
  const Justification centre5{5, ColumnAlignment::Center};
  const LineCase cases[] = {
      {"level-1 header centred by an outer fill", line_of(LineKind::header(1), {plain("Title")}), 20,
       esc("ESC[38;5;12m       ESC[39mESC[38;2;255;187;0mESC[1mESC[4mTitleESC[0m")},
      {"header wider than the width gets no fill", line_of(LineKind::header(1), {plain("Title")}), 3,
       esc("ESC[38;2;255;187;0mESC[1mESC[4mTitleESC[0m")},
      {"blank level-1 header is still centred", line_of(LineKind::header(1), {}), 20,
       esc("ESC[38;5;12m          ESC[39m")},
      {"blank list item keeps its bullet", line_of(LineKind::list_item(0), {}), 20, BULLET + PARAGRAPH_SPACE},
      {"level-2 header is not centred", line_of(LineKind::header(2), {plain("T")}), 20,
       esc("ESC[38;2;255;187;0mESC[4mTESC[0m")},
      {"level 9 falls back to the paragraph style", line_of(LineKind::header(9), {plain("T")}), 20,
       esc("ESC[38;5;12mTESC[39m")},
      {"bold span in a header", line_of(LineKind::header(1), {Span{"B", true}}), 1,
       esc("ESC[38;5;14mESC[1mESC[4mBESC[0m")},
      {"code span in a header", line_of(LineKind::header(2), {Span{"c", false, false, true}}), 1,
       esc("ESC[48;5;235mESC[38;5;249mESC[4mcESC[0m")},
      {"list item at depth 0", line_of(LineKind::list_item(0), {plain("item")}), 20,
       BULLET + PARAGRAPH_SPACE + esc("ESC[38;5;12mitemESC[39m")},
      {"list item at depth 2", line_of(LineKind::list_item(2), {plain("item")}), 20,
       PARAGRAPH_SPACE + PARAGRAPH_SPACE + BULLET + PARAGRAPH_SPACE + esc("ESC[38;5;12mitemESC[39m")},
      {"quote", line_of(LineKind::quote(), {plain("x")}), 20,
       esc("ESC[38;5;11mESC[1m\u2590ESC[0m") + PARAGRAPH_SPACE + esc("ESC[38;5;12mxESC[39m")},
      {"code line with its fill",
       line_of(LineKind::code(), {Span{"ab", false, false, true}}, Justification{4}), 20,
       esc("ESC[48;5;235mESC[38;5;249mabESC[49mESC[39mESC[48;5;235mESC[38;5;249m  ESC[49mESC[39m")},
      {"widest code line has no fill",
       line_of(LineKind::code(), {Span{"abcd", false, false, true}}, Justification{4}), 20,
       esc("ESC[48;5;235mESC[38;5;249mabcdESC[49mESC[39m")},
      {"empty code line", line_of(LineKind::code(), {Span{"", false, false, true}}, Justification{4}), 20,
       esc("ESC[48;5;235mESC[38;5;249mESC[49mESC[39mESC[48;5;235mESC[38;5;249m    ESC[49mESC[39m")},
      {"justification wider than the render width",
       line_of(LineKind::code(), {Span{"ab", false, false, true}}, Justification{6}), 3,
       esc("ESC[48;5;235mESC[38;5;249mabESC[49mESC[39mESC[48;5;235mESC[38;5;249m    ESC[49mESC[39m")},
      {"right justification fills on the left",
       line_of(LineKind::paragraph(), {plain("ab")}, Justification{4, ColumnAlignment::Right}), 20,
       esc("ESC[38;5;12m  ESC[39mESC[38;5;12mabESC[39m")},
      {"centred justification", line_of(LineKind::paragraph(), {plain("ab")}, centre5), 20,
       esc("ESC[38;5;12m ESC[39mESC[38;5;12mabESC[39mESC[38;5;12m  ESC[39m")},
      {"line wider than its justification is written whole",
       line_of(LineKind::paragraph(), {plain("abcdef")}, centre5), 20, esc("ESC[38;5;12mabcdefESC[39m")},
      {"ellipsis span is bare even in a header", line_of(LineKind::header(2), {plain("\u2026")}), 20,
       "\u2026"},
      {"ellipsis span is bare in a code line",
       line_of(LineKind::code(), {Span{"\u2026", false, false, true}}), 20, "\u2026"},
      {"ellipsis inside a longer span is text", line_of(LineKind::paragraph(), {plain("a\u2026")}), 20,
       esc("ESC[38;5;12ma\u2026ESC[39m")},
  };
  for (const LineCase& c : cases) EXPECT_EQ(line_text({c.line}, c.render_width), c.expected) << c.name;
}

// Span flags against the paragraph style, as the writer combines them.
TEST_F(Writer, SpanStyleTable) {
  struct StyleCase {
    Span span;
    TextStyle expected;
  };
  // Lends its background to the italic rows below.
  const TextStyle faint_background{std::nullopt, TermColor::rgb(30, 30, 40), {}};
  // When flags meet, one colour wins but the attributes add up. Bold's cyan beats italic's
  // magenta, yet the italic background stays; code keeps its greys over bold's cyan, yet the text
  // is still bold. A span that is just the ellipsis ignores its flags and the base style.
  const StyleCase cases[] = {
      {{"t"}, {TermColor::Blue, std::nullopt, {}}},
      {{"t", true}, {TermColor::Cyan, std::nullopt, {TextAttribute::Bold}}},
      {{"t", false, true}, {TermColor::Magenta, faint_background.background, {TextAttribute::Italic}}},
      {{"t", true, true},
       {TermColor::Cyan, faint_background.background, {TextAttribute::Bold, TextAttribute::Italic}}},
      {{"t", false, false, false, true}, {TermColor::Blue, std::nullopt, {TextAttribute::CrossedOut}}},
      {{"t", false, false, true}, {TermColor::indexed(249), TermColor::indexed(235), {}}},
      {{"t", true, false, true}, {TermColor::indexed(249), TermColor::indexed(235), {TextAttribute::Bold}}},
      {{"\u2026", true, true, true, true}, {}},
  };
  for (const StyleCase& c : cases) {
    EXPECT_EQ(span_style(style_set, style_set.paragraph, c.span), c.expected)
        << c.span.text << c.span.bold << c.span.italic << c.span.code << c.span.strikeout;
  }
  // Over a header, the bold span's cyan replaces the header's own colour, while the underline is
  // kept.
  EXPECT_EQ(span_style(style_set, style_set.headers[1], Span{"t", true}),
            (TextStyle{TermColor::Cyan, std::nullopt, {TextAttribute::Bold, TextAttribute::Underlined}}));
}

TEST_F(Writer, HorizontalRuleIsRenderWidthLong) {
  // The glyph takes three bytes in UTF-8, so the string is built by appending it rather than by
  // repeating one char.
  std::string fifty;
  for (int i = 0; i < 50; ++i) fifty += "\u2015";
  EXPECT_EQ(text_of({{LaidOutLine::HorizontalRule{}}}, 50), esc("ESC[38;5;238m" + fifty + "ESC[39m\n"));
  // At width 0 the colour sequences are still written, around nothing.
  EXPECT_EQ(text_of({{LaidOutLine::HorizontalRule{}}}, 0), esc("ESC[38;5;238mESC[39m\n"));
}

// Corners, junctions and dash runs are separate pieces, each with its own colour sequences, so
// expected rules are joined from several calls.
std::string border(std::string_view glyphs) { return esc("ESC[38;5;239m" + std::string(glyphs) + "ESC[39m"); }

TEST_F(Writer, TableRules) {
  struct RuleCase {
    RulePosition position;
    std::vector<std::size_t> widths;
    std::string expected;
  };
  // A column of width 0 writes no dash piece but keeps its junction: {3, 0} gives a corner, three
  // dashes, a junction and the closing corner. Without columns the two corners remain.
  const RuleCase cases[] = {
      {RulePosition::Top,
       {3, 0},
       border("\u250C") + border("\u2500\u2500\u2500") + border("\u252C") + border("\u2510")},
      {RulePosition::Middle,
       {0, 1},
       border("\u251C") + border("\u253C") + border("\u2500") + border("\u2524")},
      {RulePosition::Bottom, {2}, border("\u2514") + border("\u2500\u2500") + border("\u2518")},
      {RulePosition::Top, {}, border("\u250C") + border("\u2510")},
  };
  for (const RuleCase& c : cases) {
    EXPECT_EQ(line_text({LaidOutTableRule{c.position, c.widths, {}}}, 50), c.expected);
  }
}

TEST_F(Writer, BlankParagraphLineInACentredStyleIsMoved) {
  style_set.paragraph.alignment = ColumnAlignment::Center;
  EXPECT_EQ(line_text({line_of(LineKind::paragraph(), {})}, 20), esc("ESC[38;5;12m          ESC[39m"));
}

TEST_F(Writer, BlankLinesPastAFullBuffer) {
  const std::vector<LaidOutLine> lines(70'000, LaidOutLine{line_of(LineKind::paragraph(), {})});
  EXPECT_EQ(text_of(lines, 20), std::string(70'000, '\n'));
}

// A rule is written the same whether or not the rule before it was like it.
TEST_F(Writer, RulesInARowAreEachWrittenWhole) {
  const std::vector<LaidOutLine> rules = {
      {LaidOutTableRule{RulePosition::Middle, {}, {}}},  {LaidOutTableRule{RulePosition::Middle, {}, {}}},
      {LaidOutTableRule{RulePosition::Top, {3, 0}, {}}}, {LaidOutTableRule{RulePosition::Top, {3, 0}, {}}},
      {LaidOutTableRule{RulePosition::Top, {3, 1}, {}}}, {LaidOutTableRule{RulePosition::Middle, {3, 1}, {}}},
      {LaidOutTableRule{RulePosition::Middle, {}, {}}},
  };
  style_set.table_border.alignment = ColumnAlignment::Center;
  std::string each;
  for (const LaidOutLine& rule : rules) each += text_of({rule}, 12);
  EXPECT_EQ(text_of(rules, 12), each);
}

// A line taken so many times over is written and counted as that many takes, up
// to the line the limit holds back: rules (made once, then copied) and other lines.
TEST_F(Writer, LineTakenRepeatedlyIsThatManyTakes) {
  style_set.table_border.alignment = ColumnAlignment::Center;
  const LaidOutLine lines[] = {
      {LaidOutTableRule{RulePosition::Middle, {}, {}}},
      {LaidOutTableRule{RulePosition::Top, {3, 1}, {}}},
      {line_of(LineKind::paragraph(), {plain("ab")}, Justification{5, ColumnAlignment::Center})},
  };
  for (const LaidOutLine& line : lines) {
    for (const std::size_t count : {0, 1, 2, 70000}) {
      for (const std::size_t limit :
           {LineWriter::NO_LIMIT, std::size_t{0}, std::size_t{13}, std::size_t{100000}}) {
        std::string each;
        StringSink each_sink(each);
        LineWriter each_writer(style_set, 12, each_sink, TextControls::Possible, limit);
        bool each_taken = true;
        for (std::size_t i = 0; i < count && each_taken; ++i) each_taken = each_writer.take(line);
        each_writer.flush();

        std::string repeated;
        StringSink repeated_sink(repeated);
        LineWriter repeated_writer(style_set, 12, repeated_sink, TextControls::Possible, limit);
        EXPECT_EQ(repeated_writer.take_repeated(line, count), each_taken) << count << " " << limit;
        repeated_writer.flush();
        EXPECT_EQ(repeated, each) << count << " " << limit;
        EXPECT_EQ(repeated_writer.over_limit(), each_writer.over_limit()) << count << " " << limit;
      }
    }
  }
}

TEST_F(Writer, TableRows) {
  LaidOutTableRow row;
  row.cells.push_back(
      line_of(LineKind::paragraph(), {plain("ab")}, Justification{5, ColumnAlignment::Center}));
  // The bullet and its space count towards the cell's width: 2 columns of prefix and 1 of text
  // already make 3, so no fill follows.
  row.cells.push_back(line_of(LineKind::list_item(0), {plain("c")}, Justification{3}));
  EXPECT_EQ(line_text({row}, 50),
            border("\u2502") + PARAGRAPH_SPACE + esc("ESC[38;5;12mabESC[39mESC[38;5;12m  ESC[39m") +
                border("\u2502") + BULLET + PARAGRAPH_SPACE + esc("ESC[38;5;12mcESC[39m") + border("\u2502"));
  // A border opens the row and one more follows each cell, so a row without cells is a single
  // border, unlike a rule without columns, which has two corners.
  EXPECT_EQ(line_text({LaidOutTableRow{}}, 50), border("\u2502"));
}

// A row is its cells as they are written as lines of their own, between borders,
// whatever way each cell goes: a lone short span, several spans, a text past the
// short copy, the ellipsis, fills short and long, text looked at or not.
TEST_F(Writer, TableRowsAreTheirCellsBetweenBorders) {
  const std::string long_text(40, 'x');
  const std::vector<std::vector<Span>> cell_spans = {
      {},
      {plain("a")},
      {Span{"bold", true}},
      {plain(ELLIPSIS)},
      {plain(long_text)},
      {plain("a "), Span{"b", false, true}},
  };
  const ColumnAlignment alignments[] = {ColumnAlignment::Left, ColumnAlignment::Center,
                                        ColumnAlignment::Right};
  for (const TextControls controls : {TextControls::None, TextControls::Possible}) {
    for (const bool may_hold_controls : {false, true}) {
      for (const std::size_t free : {0, 1, 32, 33, 70, 300}) {
        LaidOutTableRow row;
        std::string expected = border("\u2502");
        for (const std::vector<Span>& spans : cell_spans) {
          for (const ColumnAlignment alignment : alignments) {
            LaidOutSpanLine cell = line_of(LineKind::paragraph(), spans);
            cell.justification = Justification{cell.visible_width + free, alignment};
            cell.may_hold_controls = may_hold_controls;
            std::string out;
            StringSink sink(out);
            LineWriter writer(style_set, 1, sink, controls);
            EXPECT_TRUE(writer.take({cell}));
            writer.flush();
            out.pop_back();
            expected += out + border("\u2502");
            row.cells.push_back(cell);
          }
        }
        std::string out;
        StringSink sink(out);
        LineWriter writer(style_set, 1, sink, controls);
        EXPECT_TRUE(writer.take({row}));
        writer.flush();
        EXPECT_EQ(out, expected + "\n") << "free " << free;
      }
    }
  }
}

// Rows of many cells that cross the buffer's flushes are their cells between borders
// too: cells of several kinds (and so line styles) in one row, rows longer than one
// check of room covers, cells of several spans and fills past the short copy at
// every place in a row, in the program's styles and in a paragraph style too long
// for the padded copies of its sequences.
TEST_F(Writer, TableRowsOfManyCellsAcrossBufferFlushes) {
  const LineKind kinds[] = {LineKind::paragraph(), LineKind::header(1), LineKind::code(),
                            LineKind::list_item(1)};
  const std::vector<std::vector<Span>> cell_spans = {
      {plain("a")}, {}, {plain("a "), Span{"b", true}, plain(" c")}, {plain(std::string_view("wide text"))}};
  StyleSet long_styles = program_style_set();
  long_styles.paragraph.text_style = {
      TermColor::rgb(255, 255, 255),
      TermColor::rgb(255, 255, 255),
      {TextAttribute::Bold, TextAttribute::Italic, TextAttribute::Underlined, TextAttribute::CrossedOut}};
  ASSERT_FALSE(encode(long_styles.paragraph.text_style).opening.fits());
  for (const StyleSet& styles : {program_style_set(), long_styles}) {
    std::vector<LaidOutLine> rows;
    std::string expected;
    std::size_t next = 0;
    for (std::size_t r = 0; r < 400; ++r) {
      LaidOutTableRow row;
      expected += border("\u2502");
      for (std::size_t c = 0; c < r % 21; ++c, ++next) {
        LaidOutSpanLine cell = line_of(kinds[next % std::size(kinds)], cell_spans[next % cell_spans.size()]);
        const std::size_t free = next % 11 == 0  ? 200
                                 : next % 7 == 0 ? 40
                                 : next % 3 == 0 ? 2 * OutputBuffer::SHORT_COPY
                                                 : next % 5;
        cell.justification = Justification{cell.visible_width + free, static_cast<ColumnAlignment>(next % 4)};
        std::string out;
        StringSink sink(out);
        LineWriter writer(styles, 1, sink);
        EXPECT_TRUE(writer.take({cell}));
        writer.flush();
        out.pop_back();
        expected += out + border("\u2502");
        row.cells.push_back(std::move(cell));
      }
      expected += '\n';
      rows.push_back({std::move(row)});
    }
    ASSERT_GT(expected.size(), 4 * OutputBuffer::BUFFER_SIZE);
    std::string out;
    StringSink sink(out);
    LineWriter writer(styles, 1, sink);
    for (const LaidOutLine& row : rows) EXPECT_TRUE(writer.take(row));
    writer.flush();
    EXPECT_EQ(out, expected);
  }
}

// Rows and rules alike: both are 4 columns wide here, in 8.
TEST_F(Writer, TableOuterFillFollowsTheBorderAlignment) {
  LaidOutTableRow row;
  row.cells.push_back(line_of(LineKind::paragraph(), {plain("ab")}, Justification{2}));
  const struct {
    ColumnAlignment alignment;
    std::string fill;
  } cases[] = {
      {ColumnAlignment::Unspecified, ""},
      {ColumnAlignment::Left, ""},
      {ColumnAlignment::Center, esc("ESC[38;5;12m  ESC[39m")},
      {ColumnAlignment::Right, esc("ESC[38;5;12m    ESC[39m")},
  };
  for (const auto& c : cases) {
    style_set.table_border.alignment = c.alignment;
    EXPECT_EQ(line_text({LaidOutTableRule{RulePosition::Top, {2}, {}}}, 8),
              c.fill + border("\u250C") + border("\u2500\u2500") + border("\u2510"));
    EXPECT_EQ(line_text({row}, 8),
              c.fill + border("\u2502") + esc("ESC[38;5;12mabESC[39m") + border("\u2502"));
  }
}

// The columns of the written line, SGR sequences left out.
std::size_t written_columns(std::string_view out) {
  std::string visible;
  for (std::size_t pos = 0; pos < out.size(); ++pos) {
    if (out[pos] == '\x1b') {
      // Lands on the final 'm', and the loop's own step then passes it. An 'm' in the text is
      // kept, because the search starts at an escape byte.
      pos = out.find('m', pos);
    } else {
      visible += out[pos];
    }
  }
  // Measured once at the end, because the bytes were copied singly and a glyph such as a border
  // spans several of them.
  return display_width(visible);
}

// Everything the writer puts beside the document's own text counts: the outer fill
// of a centred header, code and cell fills, prefixes, borders, rules.
TEST_F(Writer, AddedColumnsAreEverythingButTheText) {
  LaidOutTableRow row;
  // The quote prefix takes 2 columns and "ab" 2 more, which leaves 3 of the 7 to fill. The next
  // cell is wider than its 3 columns and gets no fill. With three borders the row adds 3 + 2 + 3 =
  // 8 columns to 11 of text.
  row.cells.push_back(line_of(LineKind::quote(), {plain("ab")}, Justification{7, ColumnAlignment::Center}));
  row.cells.push_back(line_of(LineKind::paragraph(), {plain("wide cell")}, Justification{3}));
  const struct {
    LaidOutLine line;
    std::size_t text;
    std::size_t added;
  } cases[] = {
      {{line_of(LineKind::paragraph(), {plain("plain")})}, 5, 0},
      {{line_of(LineKind::header(1), {plain("Hi")})}, 2, 9},
      {{line_of(LineKind::list_item(2), {plain("item")})}, 4, 4},
      {{line_of(LineKind::quote(), {plain("q")})}, 1, 2},
      {{line_of(LineKind::code(), {Span{"ab", false, false, true}}, Justification{15})}, 2, 13},
      {{row}, 11, 3 + 2 + 3},
      {{LaidOutTableRule{RulePosition::Top, {3, 0, 2}, {}}}, 0, 9},
      {{LaidOutTableRule{RulePosition::Middle, {}, {}}}, 0, 2},
      {{LaidOutLine::HorizontalRule{}}, 0, 20},
  };
  for (const auto& c : cases) {
    const std::size_t added = added_columns(style_set, c.line, 20);
    EXPECT_EQ(added, c.added) << line_text(c.line, 20);
    // Uses the computed count, not the expected one, so added_columns is held to the line as
    // really written.
    EXPECT_EQ(written_columns(line_text(c.line, 20)), c.text + added) << line_text(c.line, 20);
  }
}

TEST_F(Writer, DocumentControlCharactersNeverReachTheOutput) {
  // Just the control bytes go: the printable rest of each sequence stays as text, and the tab
  // becomes four spaces. The literal is split because the 2 after \x9b would otherwise be read as
  // another hex digit.
  const LaidOutSpanLine line = line_of(LineKind::paragraph(), {plain("a\x1b]0;pwned\x07\xc2\x9b"
                                                                     "2Jb\tc\r")});
  EXPECT_EQ(line_text({line}, 20), esc("ESC[38;5;12ma]0;pwned2Jb    cESC[39m"));
}

// A span is written as the piece write_styled_piece makes of it, whatever the length
// of its text (short texts are copied by words, and checked for controls in them),
// wherever a control stands in it, and however long its style's sequences are.
TEST_F(Writer, SpanPiecesAreStyledPiecesAtEveryLength) {
  // Dropped controls of one and two bytes, and bytes the word test cannot tell from
  // them at a glance but that are written: a tab (as spaces), and a C2 lead that
  // starts no control.
  const std::string_view controls[] = {"\x1b",     "\r",       "\x7f", "\x01",
                                       "\xc2\x9b", "\xc2\x80", "\t",   "\xc2\xa0"};
  std::vector<std::string> texts;
  for (std::size_t length = 1; length <= 40; ++length) {
    std::string letters;
    for (std::size_t i = 0; i < length; ++i) letters += static_cast<char>('a' + i % 26);
    texts.push_back(letters);
    for (const std::string_view control : controls) {
      for (std::size_t at = 0; at + control.size() <= length; ++at) {
        texts.push_back(letters.substr(0, at) + std::string(control) + letters.substr(at + control.size()));
      }
    }
  }
  // Several controls in one text, at the ends and side by side.
  for (const char* text : {"\x1b[2J", "seven\x0e\x0f", "a\x1f\x01 sixteen bytes", "\x1b\xc2\x9b\r\x7f"}) {
    texts.push_back(text);
  }

  const TextStyle two_colours{TermColor::rgb(255, 187, 100), TermColor::rgb(200, 201, 202), AttributeSet{}};
  TextStyle long_style = two_colours;
  for (unsigned attribute = 1; attribute < 12; ++attribute) {
    long_style.attributes.bits |= AttributeSet::bit_of(static_cast<TextAttribute>(attribute));
  }
  for (const TextStyle& paragraph : {style_set.paragraph.text_style, two_colours, long_style}) {
    style_set.paragraph.text_style = paragraph;
    for (const std::string& text : texts) {
      std::string expected;
      write_styled_piece(expected, StyledPiece{text, paragraph});
      ASSERT_EQ(line_text({line_of(LineKind::paragraph(), {plain(text)})}, 0), expected)
          << ::testing::PrintToString(text);
    }
  }
}

// However a line's pieces fall in the writer's buffer, each is the piece
// write_styled_piece makes of it: lines that cross its flushes, lines of more
// pieces than one check of room covers, long texts, controls and the ellipsis among
// short ones, styles that change from piece to piece or stay.
TEST_F(Writer, LinesOfManyPiecesAcrossBufferFlushes) {
  const std::string texts[] = {"a",
                               " ",
                               "word",
                               "\u2026",
                               "longer words of text",
                               "tab\there",
                               "esc\x1b[0m",
                               std::string(40, 'x'),
                               std::string(70, 'y')};
  std::vector<LaidOutLine> lines;
  std::string expected;
  std::size_t next = 0;
  for (std::size_t line = 0; line < 120; ++line) {
    std::vector<Span> spans;
    // Some lines keep one text and style throughout; the rest cycle through all.
    const bool uniform = line % 3 == 0;
    for (std::size_t piece = 0; piece < (line * 37) % 700 + 1; ++piece, ++next) {
      const std::size_t pick = uniform ? line : next;
      Span span = span_with_flags(pick % FLAG_COMBINATIONS);
      span.text = texts[pick % std::size(texts)];
      spans.push_back(span);
      write_styled_piece(expected, StyledPiece{span.text, span_style(style_set, style_set.paragraph, span)});
    }
    expected += '\n';
    lines.push_back({line_of(LineKind::paragraph(), std::move(spans))});
  }
  ASSERT_GT(expected.size(), 4 * OutputBuffer::BUFFER_SIZE);
  EXPECT_EQ(text_of(lines, 0), expected);
}

// A table row the layout fitted comes with its measure, which the writer takes in
// place of its own count of the row: it must be that count, for continuation rows
// (made from the row before them), the cells a short row lacks, prefixes and wide
// characters too. A row not fitted, at width 0, has none.
TEST(TableRowMeasures, AreTheWritersCount) {
  const std::string_view documents[] = {
      "| a cell wide enough to wrap into many pieces | b | c |\n|:-|-:|:-:|\n"
      "| x | y z w v u t s r q p |\n| only |\n",
      "| one two three four five six seven | alpha beta | z |\n| a b c d | e f g h i j k l m n |\n",
      "| * an item in a cell | > a quote in a cell | \u6F22\u5B57\u6F22\u5B57 |\n|---|---|---|\n| \u6F22 | x "
      "|\n",
  };
  for (const std::string_view document : documents) {
    for (const std::size_t width : {0U, 1U, 5U, 9U, 12U, 20U, 40U, 100U}) {
      std::size_t rows = 0;
      for (const LaidOutLine& line : testing::lay_out(document, width)) {
        const auto* row = std::get_if<LaidOutTableRow>(&line.value);
        if (row == nullptr) continue;
        ++rows;
        if (width == 0) {
          EXPECT_FALSE(row->measure) << document;
          continue;
        }
        ASSERT_TRUE(row->measure) << document << " at " << width;
        const TableRowMeasure counted = table_row_columns(*row);
        EXPECT_EQ(row->measure->width, counted.width) << document << " at " << width << ", row " << rows;
        EXPECT_EQ(row->measure->added, counted.added) << document << " at " << width << ", row " << rows;
      }
      EXPECT_GT(rows, 0U) << document << " at " << width;
    }
  }
}

// A line with runs is written as the same line with each token of a run a span of
// its own: runs of one token and of many, shorter than a block and as long as the
// wrapper makes them, longer ones too, tokens too long for a short copy, beside
// spans that are not runs (the ellipsis, controls, long texts), in a style whose
// sequences fit their padded copies, with an opening of one colour and of two, and
// in one whose do not, across buffer flushes.
TEST_F(Writer, RunsAreWrittenAsASpanAToken) {
  const std::string runs[] = {"a",
                              "a b",
                              "word  word",
                              " lead and trail ",
                              "sixteen_letters_ and more words past a block",
                              std::string(33, 'x') + " " + std::string(29, 'y'),
                              "a b c d e f g h i j k l m n o p q r s t u v w x y z a b c d e f",
                              std::string(70, 'z') + " end"};
  const std::string others[] = {"\u2026", "tab\there", "esc\x1b[0m", "plain", std::string(40, 'w')};
  TextStyle long_style{TermColor::rgb(255, 187, 100), TermColor::rgb(200, 201, 202), AttributeSet{}};
  for (unsigned attribute = 1; attribute < 12; ++attribute) {
    long_style.attributes.bits |= AttributeSet::bit_of(static_cast<TextAttribute>(attribute));
  }
  for (const TextStyle& paragraph : {style_set.paragraph.text_style, long_style}) {
    style_set.paragraph.text_style = paragraph;
    std::vector<LaidOutLine> with_runs;
    std::vector<LaidOutLine> split;
    std::size_t next = 0;
    for (std::size_t line = 0; line < 200; ++line) {
      std::vector<Span> spans;
      std::vector<Span> tokens;
      std::uint32_t marks = 0;
      for (std::size_t piece = 0; piece < line % 70 + 1; ++piece, ++next) {
        Span span = span_with_flags(next % FLAG_COMBINATIONS);
        // Lines of an odd number hold only runs and clean texts; only the first
        // RUN_MARKS spans of a line can be marked.
        const bool run = next % 3 != 0 && spans.size() < RUN_MARKS;
        const bool clean = line % 2 == 1;
        span.text = run     ? std::string_view(runs[next % std::size(runs)])
                    : clean ? std::string_view("plain")
                            : std::string_view(others[next % std::size(others)]);
        if (run) {
          marks |= std::uint32_t{1} << spans.size();
          for (const std::string_view token : testing::run_tokens(span.text)) {
            Span part = span;
            part.text = token;
            tokens.push_back(part);
          }
        } else {
          tokens.push_back(span);
        }
        spans.push_back(span);
      }
      LaidOutSpanLine marked = line_of(LineKind::paragraph(), std::move(spans));
      marked.runs = marks;
      with_runs.push_back({std::move(marked)});
      split.push_back({line_of(LineKind::paragraph(), std::move(tokens))});
    }
    const std::string expected = text_of(split, 0);
    ASSERT_GT(expected.size(), 2 * OutputBuffer::BUFFER_SIZE);
    EXPECT_EQ(text_of(with_runs, 0), expected);
  }
}

}  // namespace
}  // namespace velmark
