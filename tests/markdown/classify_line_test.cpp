/*
 * Feeds single lines of Markdown to the classifier and compares the result, written out by
 * describe(), with a short expected string. One parameterized test serves the tables, which are
 * grouped by the kind of line they probe and include near misses that fall back to a paragraph.
 * Two further tests cover lines read inside a code block, and the overloads that write into an
 * existing MdLine. Those must give the same value as the ones that return a new line.
 */
#include <gtest/gtest.h>

#include "markdown/describe.h"
#include "markdown/parse.h"

namespace velmark {
namespace {

using testing::describe;

// Both views refer to string literals, which live as long as the program, so the cases can be
// copied freely.
struct LineCase {
  std::string_view input;
  std::string_view expected;
};

// GoogleTest finds this function by its name and argument type, and uses it to show a parameter as
// its input line.
void PrintTo(const LineCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class ClassifyLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(ClassifyLine, GivesKindAndSpans) {
  EXPECT_EQ(describe(classify_line(GetParam().input)), GetParam().expected) << "line: " << GetParam().input;
}

// The spaces before the star give the depth, up to three; a fourth makes the line code. The star
// needs a space after it: in "*item" it turns on italics instead, even though no second star
// closes it. After the marker, "#" and ">" are plain text.
INSTANTIATE_TEST_SUITE_P(
    ListItems, ClassifyLine,
    ::testing::Values(LineCase{"* item", "l0:[item]"}, LineCase{" * item", "l1:[item]"},
                      LineCase{"  * item", "l2:[item]"}, LineCase{"   * item", "l3:[item]"},
                      LineCase{"    * item", "code:[* item]c"}, LineCase{"*  item  ", "l0:[ item  ]"},
                      LineCase{"* ", "l0:"}, LineCase{"*item", "p:[item]i"}, LineCase{"- item", "p:[- item]"},
                      LineCase{"+ item", "p:[+ item]"}, LineCase{"1. item", "p:[1. item]"},
                      LineCase{"* # x", "l0:[# x]"}, LineCase{"* > x", "l0:[> x]"},
                      LineCase{"* **b** x", "l0:[b]b[ x]"}, LineCase{"* ```", "l0:"}));

// The marker is ">" followed by a space, or ">" alone on the line. The rest is read for inline
// styles and not for a nested block, so the star in "> * x" starts italics.
INSTANTIATE_TEST_SUITE_P(Quotes, ClassifyLine,
                         ::testing::Values(LineCase{"> quote", "q:[quote]"}, LineCase{">quote", "p:[>quote]"},
                                           LineCase{">> quote", "p:[>> quote]"},
                                           LineCase{"> > quote", "q:[> quote]"}, LineCase{">", "q:"},
                                           LineCase{"> ", "q:"}, LineCase{"> * x", "q:[ x]i"}));

// A header takes one to eight "#", then a space, then at least one more character. Thus "#  " is a
// header whose text is a single blank, while "# " stays a paragraph.
INSTANTIATE_TEST_SUITE_P(
    Headers, ClassifyLine,
    ::testing::Values(LineCase{"# Title", "h1:[Title]"}, LineCase{"######## T", "h8:[T]"},
                      LineCase{"######### T", "p:[######### T]"}, LineCase{"##  Title", "h2:[ Title]"},
                      LineCase{"#  ", "h1:[ ]"}, LineCase{"## *a*", "h2:[a]i"}, LineCase{"#", "p:[#]"},
                      LineCase{"# ", "p:[# ]"}, LineCase{"## ", "p:[## ]"}, LineCase{"#Title", "p:[#Title]"},
                      LineCase{"#\tTitle", "p:[#\tTitle]"}, LineCase{"###", "p:[###]"}));

// Style marks around the dashes are stripped before the test for a rule, so "**---**" counts. In
// "-*-*-" the stars split the dashes into three spans and the line is a paragraph.
INSTANTIATE_TEST_SUITE_P(HorizontalRules, ClassifyLine,
                         ::testing::Values(LineCase{"---", "hr"}, LineCase{"----------", "hr"},
                                           LineCase{"`---`", "hr"}, LineCase{"**---**", "hr"},
                                           LineCase{"~~---~~", "hr"}, LineCase{"--", "p:[--]"},
                                           LineCase{"--- ", "p:[--- ]"}, LineCase{"- - -", "p:[- - -]"},
                                           LineCase{"***", "p:[*]b"}, LineCase{"-*-*-", "p:[-][-]i[-]"},
                                           LineCase{"-\\--", "p:[-\\--]"}));

// A tab or four spaces is removed and the remainder is kept verbatim, ahead of the check for a
// table row. An indent with nothing after it still gives one empty span, not an empty list.
INSTANTIATE_TEST_SUITE_P(Code, ClassifyLine,
                         ::testing::Values(LineCase{"\tx", "code:[x]c"}, LineCase{"\t", "code:[]c"},
                                           LineCase{"    ", "code:[]c"},
                                           LineCase{"    **not** `parsed`\\", "code:[**not** `parsed`\\]c"},
                                           LineCase{"\t| a |", "code:[| a |]c"}, LineCase{"   x", "p:[   x]"},
                                           LineCase{"    | a", "code:[| a]c"}));

// The three backticks must begin the line. With a space in front, the line is a paragraph in which
// they act as code marks and vanish, leaving just the space.
INSTANTIATE_TEST_SUITE_P(Fences, ClassifyLine,
                         ::testing::Values(LineCase{"```", "fence:p:"}, LineCase{"```sh", "fence:p:[sh]"},
                                           LineCase{"````", "fence:p:"}, LineCase{"``", "p:"},
                                           LineCase{" ```", "p:[ ]"}));

INSTANTIATE_TEST_SUITE_P(Paragraphs, ClassifyLine,
                         ::testing::Values(LineCase{"", "p:"}, LineCase{"text  ", "p:[text  ]"},
                                           LineCase{"a\rb", "p:[a\rb]"}, LineCase{"**", "p:"},
                                           LineCase{"*é* x", "p:[é]i[ x]"}));

// Inside a code block a line is either the closing fence or text. Unlike classify_line, code_line
// leaves the indentation of "    x" in place.
TEST(CodeLine, ClosesOnAFenceAndKeepsEverythingElseVerbatim) {
  EXPECT_EQ(describe(code_line("```")), "fence:p:");
  EXPECT_EQ(describe(code_line("``` end")), "fence:p:[ end]");
  for (std::string_view text : {"", "# x", "| a |", "* y", "``", " ```", "    x", "\tx", "**b** \\"}) {
    const MdLine line = code_line(text);
    const auto* normal = std::get_if<MdLine::Normal>(&line.value);
    ASSERT_NE(normal, nullptr) << text;
    EXPECT_EQ(normal->line.kind, LineKind::code());
    ASSERT_EQ(normal->line.spans.size(), 1u) << text;
    EXPECT_EQ(normal->line.spans[0], (Span{text, false, false, true, false}));
    // Comparing the addresses shows that the text is not copied, so the input must outlive the
    // parsed line.
    EXPECT_EQ(normal->line.spans[0].text.data(), text.data()) << "the span must view the line";
  }
}

// A line read into an MdLine that held another line, of any sort, must come out as
// the same line read fresh: nothing of the earlier one may stay behind.
TEST(ClassifyLine, IntoAReusedLineGivesTheSameAsAFreshOne) {
  const struct {
    std::string_view line;
    std::size_t kept;
  } lines[] = {
      {"**a** *b* `c`", ALL_CELLS},
      {"| a | b | c |", ALL_CELLS},
      {"| x |", ALL_CELLS},
      {"| a | b | c |", 2},
      {"| y | z |", 2},
      {"|---|:-:|", ALL_CELLS},
      {"| a |", ALL_CELLS},
      {"---", ALL_CELLS},
      {"# h", ALL_CELLS},
      {"```sh", ALL_CELLS},
      {"", ALL_CELLS},
      {"  * item *i*", ALL_CELLS},
      {"    code", ALL_CELLS},
      {">", ALL_CELLS},
      {"> q", ALL_CELLS},
      {"| a | b |", ALL_CELLS},
  };
  MdLine reused;
  // The 16 lines give 256 ordered pairs, including each line after itself. A row cut to 2 cells is
  // followed by one that fits, so a stale cut flag would show up as a difference.
  for (const auto& previous : lines) {
    for (const auto& next : lines) {
      classify_line(previous.line, previous.kept, reused);
      classify_line(next.line, next.kept, reused);
      EXPECT_EQ(reused, classify_line(next.line, next.kept)) << previous.line << " then " << next.line;
    }
  }
  // The reused line holds a table row beforehand, so code_line has to replace the variant's
  // alternative as well as its contents.
  for (std::string_view text : {"```", "x *y*", "| a |"}) {
    classify_line("| a | b |", ALL_CELLS, reused);
    code_line(text, reused);
    EXPECT_EQ(reused, code_line(text)) << text;
  }
}

}  // namespace
}  // namespace velmark
