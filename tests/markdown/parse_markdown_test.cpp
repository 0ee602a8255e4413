/*
 * Parses small documents and compares them with a one-line-per-line text form made by describe().
 * In that form a prefix gives the kind of line ("p:", "h1:", "code:"), brackets hold each span and
 * letters after them its styles. The cases cover how text is cut into lines, how fences turn lines
 * into code, and how line kinds and styles mix. A last test compares pointers instead of text,
 * because a parsed document refers to its source and must not outlive it.
 */
#include <gtest/gtest.h>

#include <string>

#include "markdown/describe.h"
#include "markdown/parse.h"

namespace velmark {
namespace {

using testing::describe;

struct DocumentCase {
  std::string_view name;
  std::string_view input;
  std::string_view expected;
};

// gtest finds this overload through the argument's namespace and prints the case's name in place
// of its raw bytes.
void PrintTo(const DocumentCase& c, std::ostream* os) { *os << c.name; }

class ParseMarkdown : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(ParseMarkdown, GivesTheLines) {
  EXPECT_EQ(describe(parse_markdown(GetParam().input)), GetParam().expected);
}

// A carriage return is dropped only directly before a line feed, and just one of them. In
// "a\r\nb\r" the first goes, while the second ends the text without a line feed and stays part of
// "b\r". A header must start at the first byte, so "\r# h" is a paragraph.
INSTANTIATE_TEST_SUITE_P(
    LineSplit, ParseMarkdown,
    ::testing::Values(DocumentCase{"empty", "", ""}, DocumentCase{"no final LF", "a", "p:[a]"},
                      DocumentCase{"final LF adds no line", "a\n", "p:[a]"},
                      DocumentCase{"blank line between", "a\n\nb", "p:[a]\np:\np:[b]"},
                      DocumentCase{"only LF", "\n", "p:"}, DocumentCase{"only LFs", "\n\n\n", "p:\np:\np:"},
                      DocumentCase{"CR before LF dropped", "a\r\nb\r", "p:[a]\np:[b\r]"},
                      DocumentCase{"CRLF alone", "\r\n", "p:"}, DocumentCase{"final CR kept", "\r", "p:[\r]"},
                      DocumentCase{"CR inside kept", "a\rb\n", "p:[a\rb]"},
                      DocumentCase{"only one CR dropped", "a\r\r\n", "p:[a\r]"},
                      DocumentCase{"CR then header", "\r# h\n", "p:[\r# h]"},
                      DocumentCase{"header keeps CR of last line", "# h\r", "h1:[h\r]"}));

// Three backticks at the start of a line toggle code mode, whatever follows them: "``` end" closes
// a block, and a third fence in a row opens a new one. Inside a block the markers are plain text
// and blank lines are kept as empty code spans.
INSTANTIATE_TEST_SUITE_P(
    Fences, ParseMarkdown,
    ::testing::Values(
        DocumentCase{"fence lines are dropped", "```sh\n# x\n| a |\n* y\n\n    z\n```\nafter",
                     "code:[# x]c\ncode:[| a |]c\ncode:[* y]c\ncode:[]c\ncode:[    z]c\np:[after]"},
        DocumentCase{"closing fence with text", "```\nx\n``` end\n# h", "code:[x]c\nh1:[h]"},
        DocumentCase{"fence never closed", "```\n# a\n**b\n", "code:[# a]c\ncode:[**b]c"},
        DocumentCase{"fence with CRLF", "```\r\nx\r\n```\r\ny\r\n", "code:[x]c\np:[y]"},
        DocumentCase{"fence reopened", "```\n```\n```\nx", "code:[x]c"},
        DocumentCase{"indented fence is no fence", " ```\nx", "p:[ ]\np:[x]"},
        DocumentCase{"only a fence", "```", ""}));

// Style flags start fresh on each line and in each cell, so the open "**" before "a" doesn't make
// the next line bold. In "  * x" the two blanks give l2, and the tab that makes "\tc" code is not
// part of its text.
INSTANTIATE_TEST_SUITE_P(
    Lines, ParseMarkdown,
    ::testing::Values(DocumentCase{"styles end with the line", "**a\n*b\n`c\n~~d\ne",
                                   "p:[a]b\np:[b]i\np:[c]c\np:[d]s\np:[e]"},
                      DocumentCase{"styles end with the cell", "|**a|b|", "row:p:[a]b | p:[b]"},
                      DocumentCase{"table", "| h1 | h2 |\n|:--|--:|\n| a | b |\n",
                                   "row:p:[h1] | p:[h2]\nrule:<>\nrow:p:[a] | p:[b]"},
                      DocumentCase{"mixed", "# T\n\n* **N** (u) - d\n  * x\n> q\n---\n\tc",
                                   "h1:[T]\np:\nl0:[N]b[ (u) - d]\nl2:[x]\nq:[q]\nhr\ncode:[c]c"}));

// Every span of a parsed document is a view into the text it was parsed from.
TEST(ParseMarkdown, CopiesNoText) {
  // The input mixes headers, lists, tables, code, quotes and escapes. Escapes matter here: the
  // dropped backslashes have to come from cutting spans, as building new text would leave the
  // source buffer.
  const std::string text = "# **T**\n* a *b* `c`\n| x | ~~y~~ |\n|---|\n```\ncode\n```\n\tz\n> q\n\\*e\\*\n";
  const MdText document = parse_markdown(text);
  // Without this, a document with no lines would pass, since the loops below would check nothing.
  ASSERT_FALSE(document.lines.empty());
  const auto check = [&](const SpanLine& line) {
    for (const Span& span : line.spans) {
      EXPECT_GE(span.text.data(), text.data());
      EXPECT_LE(span.text.data() + span.text.size(), text.data() + text.size());
    }
  };
  for (const MdLine& line : document.lines) {
    if (const auto* normal = std::get_if<MdLine::Normal>(&line.value)) check(normal->line);
    if (const auto* row = std::get_if<MdLine::TableRow>(&line.value)) {
      for (const SpanLine& cell : row->cells.cells) check(cell);
    }
  }
}

}  // namespace
}  // namespace velmark
