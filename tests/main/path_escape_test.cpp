#include "main/path_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace velmark {
namespace {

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
