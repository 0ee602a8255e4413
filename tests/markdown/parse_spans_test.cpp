/*
 * Feeds single lines to parse_spans and compares the styled spans it returns, turned by describe
 * into text such as "[x]bi", with an expected string. One table-driven fixture reads whole lines,
 * where a pipe is ordinary text; the other stops at a table cell's end and also checks where the
 * scanner was left. The plain tests at the end drive a LineScanner directly, because its position
 * and style flags are both the input of a parse and part of its result.
 */
#include <gtest/gtest.h>

#include "markdown/describe.h"
#include "markdown/parse.h"

namespace velmark {
namespace {

using testing::describe;

// Both views point at string literals, so a case stays valid however long the test framework holds
// it.
struct SpanCase {
  std::string_view input;
  std::string_view expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SpanCase; without it a failing parameter would be shown as raw bytes.
void PrintTo(const SpanCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

// The result is a string of its own, so it outlives the local scanner and the spans it was built
// from.
std::string spans_of(std::string_view input, bool stop_at_pipe = false) {
  LineScanner scanner{input};
  return describe(parse_spans(scanner, stop_at_pipe));
}

class WholeLine : public ::testing::TestWithParam<SpanCase> {};

TEST_P(WholeLine, CutsIntoStyledSpans) {
  EXPECT_EQ(spans_of(GetParam().input), GetParam().expected) << "input: " << GetParam().input;
}

// A mark switches its style wherever it stands, so the spaced star in "a * b" still opens italic.
// Double marks are taken first: "***x***" is bold, then italic, around x. Inside code only a
// backtick counts, and a backslash before it does not keep the code open. Underscores, links and
// tags stay text.
INSTANTIATE_TEST_SUITE_P(
    Markers, WholeLine,
    ::testing::Values(SpanCase{"", ""}, SpanCase{"plain text", "[plain text]"},
                      SpanCase{"**bold** and *it*", "[bold]b[ and ][it]i"}, SpanCase{"***x***", "[x]bi"},
                      SpanCase{"~~del~~", "[del]s"}, SpanCase{"~~~", ""}, SpanCase{"2*3*4", "[2][3]i[4]"},
                      SpanCase{"a * b", "[a ][ b]i"}, SpanCase{"*~~x", "[x]is"}, SpanCase{"*`x`*", "[x]ic"},
                      SpanCase{"~*a*", "[~][a]i"}, SpanCase{"a~b", "[a~b]"}, SpanCase{"a~~", "[a]"},
                      SpanCase{"_x_ #[y](z) <b>!", "[_x_ #[y](z) <b>!]"},
                      SpanCase{"`a*b|c~~d\\`", "[a*b|c~~d\\]c"}, SpanCase{"a|b", "[a|b]"},
                      SpanCase{"a*|b", "[a][|b]i"}, SpanCase{"a~|b", "[a~|b]"}));

// A "**" right after a backslash, a lone "*" or "~", a "~~" or inline code, where
// the bytes after a mark are read one at a time.
INSTANTIATE_TEST_SUITE_P(BoldNextToOtherMarks, WholeLine,
                         ::testing::Values(SpanCase{"\\**x**", "[*][x]i"}, SpanCase{"~**x**", "[~][x]b"},
                                           SpanCase{"*\\**x", "[*][x]b"}, SpanCase{"a\\\\**b**", "[a\\][b]b"},
                                           SpanCase{"`**`**x**", "[**]c[x]b"},
                                           SpanCase{"**a\\**", "[a]b[**]b"},
                                           SpanCase{"x~~**y**~~", "[x][y]bs"}, SpanCase{"*a***", "[a]i"}));

// Markers never closed keep their style to the end; a marker that would close a
// style at the very end is swallowed, one that would open a style stays text.
INSTANTIATE_TEST_SUITE_P(
    EndOfText, WholeLine,
    ::testing::Values(SpanCase{"*x*", "[x]i"}, SpanCase{"x*", "[x*]"}, SpanCase{"*", "[*]"},
                      SpanCase{"~", "[~]"}, SpanCase{"*unclosed", "[unclosed]i"},
                      SpanCase{"**unclosed", "[unclosed]b"}, SpanCase{"`unclosed", "[unclosed]c"},
                      SpanCase{"~~unclosed", "[unclosed]s"}, SpanCase{"~~a~", "[a]s"},
                      SpanCase{"*a~", "[a~]i"}, SpanCase{"**", ""}, SpanCase{"``", ""},
                      SpanCase{"***", "[*]b"}, SpanCase{"****", ""}, SpanCase{"*****", "[*]"}));

// A backslash before a mark is dropped and the mark starts a new span, since one view of the line
// cannot skip a byte: "a\\|b" gives "[a][|b]". Before an ordinary character the backslash stays,
// as in "a\\b".
INSTANTIATE_TEST_SUITE_P(Escapes, WholeLine,
                         ::testing::Values(SpanCase{"\\*x\\*", "[*x][*]"}, SpanCase{"a\\b", "[a\\b]"},
                                           SpanCase{"a\\\\b", "[a\\][b]"}, SpanCase{"\\`x`", "[`x]"},
                                           SpanCase{"\\~~x", "[~~x]"}, SpanCase{"a\\|b", "[a][|b]"},
                                           SpanCase{"a\\", "[a\\]"}, SpanCase{"\\", "[\\]"},
                                           SpanCase{"a\\\\", "[a\\]"},
                                           // A backslash between a star and its next character
                                           // is the byte the star's cut lands on.
                                           SpanCase{"*\\x", "[*][x]i"}, SpanCase{"*\\*", "[*][*]"}));

// Cuts lie next to ASCII markers, so multibyte characters stay whole.
INSTANTIATE_TEST_SUITE_P(Utf8, WholeLine,
                         ::testing::Values(SpanCase{"*é*", "[é]i"}, SpanCase{"**日本**語", "[日本]b[語]"},
                                           SpanCase{"~~ü~~", "[ü]s"}, SpanCase{"`€`", "[€]c"},
                                           SpanCase{"\\é", "[\\é]"}, SpanCase{"~€", "[~€]"},
                                           SpanCase{"😀*", "[😀*]"}));

struct CellCase {
  std::string_view input;
  std::string_view expected;
  // Byte offset at which the scanner is left. It is the pipe's own index when a pipe ends the
  // cell, and can fall short of the line's length when a last mark is swallowed.
  std::size_t stop;
};

void PrintTo(const CellCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class AtPipe : public ::testing::TestWithParam<CellCase> {};

TEST_P(AtPipe, StopsOnTheCellEnd) {
  // Kept in a variable, unlike in spans_of, because its position is read after the parse.
  LineScanner scanner{GetParam().input};
  EXPECT_EQ(describe(parse_spans(scanner, true)), GetParam().expected) << "input: " << GetParam().input;
  EXPECT_EQ(scanner.pos, GetParam().stop) << "input: " << GetParam().input;
}

// Escaped pipes and those in code do not end a cell: "a\\|b|" passes the pipe at 2 and stops at 4.
// A mark right before the ending pipe is swallowed, so "a*|b" gives just "[a]", while a whole line
// would open italic there. "*x*" stops at 2, on its closing star.
INSTANTIATE_TEST_SUITE_P(Cells, AtPipe,
                         ::testing::Values(CellCase{"a|b", "[a]", 1}, CellCase{"a*|b", "[a]", 2},
                                           CellCase{"a~|b", "[a]", 2}, CellCase{"a\\|b|", "[a][|b]", 4},
                                           CellCase{"`a|b`|", "[a|b]c", 5}, CellCase{"|", "", 0},
                                           CellCase{"*|", "", 1}, CellCase{"ab", "[ab]", 2},
                                           CellCase{"*x*", "[x]i", 2}, CellCase{"~~x~", "[x]s", 3},
                                           CellCase{"**", "", 2}));

// Styles add up as marks open, and none is reset when the line ends, so a scanner used again would
// start with them.
TEST(ParseSpans, LeavesTheFlagsInForceAtTheEnd) {
  LineScanner scanner{"**a ~~b `c"};
  EXPECT_EQ(describe(parse_spans(scanner, false)), "[a ]b[b ]bs[c]bcs");
  EXPECT_TRUE(scanner.bold);
  EXPECT_FALSE(scanner.italic);
  EXPECT_TRUE(scanner.code);
  EXPECT_TRUE(scanner.strikeout);
  EXPECT_EQ(scanner.pos, scanner.line.size());
}

TEST(ParseSpans, StartsAtThePositionAndWithTheFlagsItIsGiven) {
  // Starting at offset 2 skips the first star, so the italic of "a" comes from the flag set below,
  // and the star at 3 closes it.
  LineScanner scanner{"* a*b", 2};
  scanner.italic = true;
  EXPECT_EQ(describe(parse_spans(scanner, false)), "[a]i[b]");

  // A start beyond the end yields no spans and pulls the position back to the line's length, 3.
  LineScanner past_end{"abc", 7};
  EXPECT_EQ(describe(parse_spans(past_end, false)), "");
  EXPECT_EQ(past_end.pos, 3u);
}

TEST(ParseSpans, SpansAreViewsIntoTheLine) {
  const std::string_view line = "x **y** `z`";
  LineScanner scanner{line};
  for (const Span& span : parse_spans(scanner, false)) {
    EXPECT_GE(span.text.data(), line.data());
    // Equality is allowed because a span may reach the very end of the line.
    EXPECT_LE(span.text.data() + span.text.size(), line.data() + line.size());
  }
}

}  // namespace
}  // namespace velmark
