// Tabs in document text: each is one character four columns wide, written as four
// spaces, wherever a width is measured.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/plain_lines.h"
#include "velmark/velmark.h"

namespace velmark {
namespace {

using testing::plain_lines;

struct Case {
  const char* what;
  std::string_view markdown;
  std::uint16_t width;
  std::vector<std::string> lines;
};

TEST(Tabs, CountFourColumnsAndAreWrittenAsSpaces) {
  const Case cases[] = {
      // A tab is never split: alone it makes a piece of four columns.
      {"code line, width 4", "    abc\td", 4, {"abc ", "    ", "d   "}},
      {"code line, width 3", "    abc\td", 3, {"abc", "    ", "d  "}},
      {"code line, width 5", "    abc\td", 5, {"abc  ", "    d"}},
      {"code block width", "\tx\n    a\tb", 40, {"x     ", "a    b"}},
      {"paragraph, width 5", "a\tb", 5, {"a    ", "b"}},
      // A blank run that does not fit is dropped at the break.
      {"paragraph, width 4", "a\tb", 4, {"ab"}},
      {"paragraph, width 3", "a\tb", 3, {"ab"}},
      // Below the wrapping minimum nothing is wrapped.
      {"paragraph, width 2", "a\tb", 2, {"a    b"}},
      {"paragraph, width 1", "a\tb", 1, {"a    b"}},
      {"wrapped line", "one\ttwo three", 9, {"one    ", "two three"}},
      {"list item", "* a\tb", 40, {"\u27E1 a    b"}},
      // A header is centred on its measured width.
      {"header", "# a\tb", 16, {"     a    b"}},
      {"header not recognised", "#\tTitle", 40, {"#    Title"}},
      // Cells are trimmed of tabs and measured with the ones inside.
      {"table cell", "|\ta\tb\t| c |", 40, {"\u2502a    b\u2502 c \u2502"}},
  };
  for (const Case& c : cases) EXPECT_EQ(plain_lines(c.markdown, c.width), c.lines) << c.what;
}

TEST(Tabs, NoOutputHoldsATab) {
  const std::string markdown = "\t\tcode\n```\n\tfenced\n```\n|\ta\t|\tb|\n> q\tq\n* i\ti\n# h\th\n";
  for (std::uint16_t width : {0, 1, 2, 3, 4, 5, 7, 40}) {
    const RenderedText rendered = render_to_string(markdown, RenderOptions{.width = width});
    ASSERT_TRUE(rendered.ok());
    EXPECT_EQ(rendered.text.find('\t'), std::string::npos) << width;
  }
}

TEST(Tabs, TextWidthCountsFour) {
  EXPECT_EQ(text_width("\t"), 4u);
  EXPECT_EQ(text_width("a\tb"), 6u);
  EXPECT_EQ(text_width("\t\xE6\x97\xA5\r"), 6u);
}

}  // namespace
}  // namespace velmark
