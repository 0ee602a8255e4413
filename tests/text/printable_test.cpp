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

TEST(EscapedPath, ControlsAndInvalidUtf8BecomeHexBytes) {
  const struct {
    std::string path;
    std::string shown;
  } cases[] = {
      {"lists/awesome-x/README.md", "lists/awesome-x/README.md"},
      {"a\x1b[2Jb\n", "a\\x1b[2Jb\\x0a"},
      {std::string("nul\0tab\t", 8), "nul\\x00tab\\x09"},
      {"del\x7f", "del\\x7f"},
      {"back\\slash \"quoted\"", "back\\slash \"quoted\""},
      // Two-byte forms of the C1 controls, at both ends of the range, and the first
      // character past them.
      {"\xc2\x80\xc2\x9f\xc2\xa0", "\\xc2\\x80\\xc2\\x9f\xc2\xa0"},
      {"caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x94\x80 \xf0\x9f\x98\x80"},
      // Stray and truncated bytes; the byte after a broken sequence starts afresh.
      {"\xff\xfe", "\\xff\\xfe"},
      {"\xe2\x94", "\\xe2\\x94"},
      {"\xe2(x", "\\xe2(x"},
      {"\xc3\xc3\xa9", "\\xc3\xc3\xa9"},
      // Overlong forms, a surrogate, a value past U+10FFFF.
      {"\xc0\xaf\xe0\x80\xaf", "\\xc0\\xaf\\xe0\\x80\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(escaped_path(c.path), c.shown) << c.shown;
}

}  // namespace
}  // namespace velmark
