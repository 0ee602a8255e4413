#include "text/printable.h"

#include <gtest/gtest.h>

#include <string>

namespace velmark {
namespace {

struct PrintableCase {
  std::string typed;
  std::string shown;
};

TEST(Printable, DropsTerminalControlsAndMarksInvalidBytes) {
  const PrintableCase cases[] = {
      {"plain -x é €", "plain -x é €"},
      // ESC and the C1 controls could drive the terminal; they are left out.
      {"a\x1b]0;title\x07z", "a]0;title\x07z"},
      {"\xc2\x80|\xc2\x9b|\xc2\x9f", "||"},
      // The characters right after the C1 range are ordinary.
      {"\xc2\xa0\xc2\xbf", "\xc2\xa0\xc2\xbf"},
      // Every other control is kept: only ESC and C1 start sequences.
      {"tab\tnew\nline\r", "tab\tnew\nline\r"},
      // One U+FFFD per invalid byte, a real U+FFFD kept as it is.
      {"\xff\xfe", "\uFFFD\uFFFD"},
      {"\xe2\x82", "\uFFFD\uFFFD"},
      {"\xc0\x9b", "\uFFFD\uFFFD"},
      {"\uFFFD", "\uFFFD"},
  };
  for (const PrintableCase& c : cases)
    EXPECT_EQ(printable(c.typed), c.shown) << testing::PrintToString(c.typed);
}

}  // namespace
}  // namespace velmark
