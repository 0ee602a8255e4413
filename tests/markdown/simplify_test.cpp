#include "markdown/simplify.h"

#include <gtest/gtest.h>

#include <string>

namespace velmark {
namespace {

struct Case {
  const char* input;
  const char* expected;
};

TEST(RemoveHtml, RemovesFromFirstOpenToLastCloseOfEachLine) {
  const Case cases[] = {
      {"a <b>bold</b> c", "a  c"},
      {"1 < 2 and 3 > 2", "1  2"},
      {"> a < b > c", "> a  c"},
      {"a > b < c", "a > b < c"},
      {"<>", ""},
      {"<", "<"},
      {"x<y", "x<y"},
      {"", ""},
      {"\n", "\n"},
      {"<a>\n<b>\n\n<c>", "\n\n\n"},                             // only tags: empty lines stay
      {"text <div\nclass=x> more", "text <div\nclass=x> more"},  // never across a line feed
      {"<b>x</b>\r\n", "\r\n"},                                  // a carriage return is ordinary
      {"a<b\r>c\n", "ac\n"},
      {"<a>1</a> <b>2</b>\nkeep <i>x</i> end\n", "\nkeep  end\n"},
      {"[in <a [b]> tag]", "[in  tag]"},
  };
  for (const auto& c : cases) EXPECT_EQ(remove_html(c.input), c.expected) << c.input;
}

TEST(RemoveHtml, HandlesLongLinesInOnePass) {
  // A line of many unmatched "<" is the classic quadratic trap for a naive matcher.
  const std::string many_opens(200000, '<');
  EXPECT_EQ(remove_html(many_opens), many_opens);
  EXPECT_EQ(remove_html(many_opens + ">"), "");
}

TEST(RewriteBrackets, TurnsBracketsIntoBoldMarkers) {
  const Case cases[] = {
      {"[docs](target)", "**docs** (target)"},
      {"[a] [b]", "**a**  **b** "},
      {"]][[", "** ** ****"},
      {"no brackets", "no brackets"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite_brackets(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace velmark
