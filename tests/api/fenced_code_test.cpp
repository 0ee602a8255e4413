// Fenced code read with the README simplification: kept as written, and measured
// as written when its block is read a second time for its width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/plain_lines.h"

namespace velmark {
namespace {

using testing::plain_lines;

TEST(FencedCode, KeptAsWrittenAndMeasuredAsWritten) {
  const std::string readme =
      "[a] <b>b</b>\n"
      "```c\n"
      "#include <stdio.h>\n"
      "awk '{CMD[$2]++}'\n"
      "```\n"
      "[c] <i>d</i>\n"
      "    #include <stdio.h>\n";
  const std::vector<std::string> expected = {
      "a  ", "#include <stdio.h>", "awk '{CMD[$2]++}' ", "c  ", "#include ",
  };
  EXPECT_EQ(plain_lines(readme, 40, true), expected);
}

TEST(FencedCode, NeverClosedKeepsTheRestAsWritten) {
  EXPECT_EQ(plain_lines("<b>x</b>```\n<i>y</i> [z]\n", 40, true), (std::vector<std::string>{"<i>y</i> [z]"}));
}

}  // namespace
}  // namespace velmark
