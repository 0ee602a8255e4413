#include "output/terminal_controls.h"

#include <gtest/gtest.h>

#include <string>

namespace velmark {
namespace {

struct Case {
  std::string_view input;
  std::string_view expected;
};

std::string filtered(std::string_view text) {
  std::string out = "<";
  append_without_terminal_controls(out, text);
  return out;
}

TEST(AppendWithoutTerminalControls, DropsControlsWritesTabsAsSpacesKeepsEverythingElse) {
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"tab\tcr\rbel\x07nul\0bs\bso\x0esi\x0f"
       "del\x7f."sv,
       "tab    crbelnulbssosidel."},
      {"rm -rf ~/ #\recho hello", "rm -rf ~/ #echo hello"},
      {"\x01\x02\x03\x04\x05\x06\x0b\x0c\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1c\x1d\x1e\x1f", ""},
      {" ~\x80", " ~\x80"},  // the neighbours of the dropped bytes stay
      {"\x1b[2J\x1b]52;c;ZXZpbA==\x07", "[2J]52;c;ZXZpbA=="},
      {"\x1b\x1b", ""},
      {"a\x1b", "a"},
      {"\xc2\x80\xc2\x9b"
       "31m\xc2\x9d",
       "31m"},                                               // U+0080, CSI, OSC
      {"\xc2\xa0\xc2\xa9\xc2\x7f", "\xc2\xa0\xc2\xa9\xc2"},  // NBSP, ©, stray lead byte, DEL
      {"end\xc2", "end\xc2"},
      {"\xc2\xc2\x9b", "\xc2"},
      {"caf\xc3\xa9 \xe2\x80\xa6 \xe2\x80\x9b",
       "caf\xc3\xa9 \xe2\x80\xa6 \xe2\x80\x9b"},  // 80-9F as later bytes
      {"x\x1b\xc2\x85y\x1bz", "xyz"},
      {"\t\t", "        "},
      {"a\tb\x1b\t", "a    b    "},
  };
  for (const Case& c : cases) EXPECT_EQ(filtered(c.input).substr(1), c.expected) << c.input;
}

// Long texts take another road than short ones; both must drop the same bytes.
TEST(AppendWithoutTerminalControls, LongTextsLikeShortOnes) {
  const std::string filler(100, 'x');
  const std::string input = "\x1b" + filler + "\xc2\x9b" + filler + "\xc2\xa0\x1b[0m" + filler + "\xc2";
  EXPECT_EQ(filtered(input), "<" + filler + filler + "\xc2\xa0[0m" + filler + "\xc2");
}

// The quick check must see every control byte and C2 at every offset of its
// eight-byte words, a tab (written otherwise) among them, and must not mistake
// neighbouring byte values for them.
TEST(MayHoldTerminalControls, FindsTheBytesAtEveryPosition) {
  for (std::size_t length = 1; length <= 24; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (char byte : {'\x1b', '\xc2', '\x00', '\t', '\x0d', '\x1f', '\x7f'}) {
        std::string text(length, 'a');
        text[at] = byte;
        EXPECT_TRUE(may_hold_terminal_controls(text)) << length << " " << at;
      }
      for (char near : {'\x20', '\x7e', '\x80', '\xc1', '\xc3', '\x9b', '\x3b'}) {
        std::string text(length, 'a');
        text[at] = near;
        EXPECT_FALSE(may_hold_terminal_controls(text)) << length << " " << at;
      }
    }
  }
  EXPECT_FALSE(may_hold_terminal_controls(""));
}

TEST(AppendWithoutTerminalControls, AppendsToWhatIsThere) {
  std::string out = "\x1b[1m";
  append_without_terminal_controls(out,
                                   "a\x1b"
                                   "b");
  EXPECT_EQ(out, "\x1b[1mab");
}

// The look at a whole document: line ends are not text, nor are lead bytes of
// characters that are no controls; anything else that is not written as it stands
// counts, wherever it is.
TEST(LinesHoldTerminalControls, CountsWhatLinesWouldHold) {
  using namespace std::string_view_literals;
  const std::string filler(40, 'x');
  const struct {
    std::string_view text;
    bool holds;
  } cases[] = {
      {"", false},        {"a\nb\n\n", false}, {"a\r\nb\r\n", false}, {"\xc2\xa0 \xc2\xa9\n", false},
      {"a\tb", true},     {"a\r", true},       {"a\r\r\n", true},     {"\x1b[1m", true},
      {"\xc2\x9b", true}, {"\x7f", true},      {"a\0b"sv, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lines_hold_terminal_controls(c.text), c.holds) << c.text;
    // Before and after a long run, in the blocks of sixteen and in the tail.
    const std::string long_text = filler + std::string(c.text) + filler + "\n";
    EXPECT_EQ(lines_hold_terminal_controls(long_text), c.holds) << c.text;
    EXPECT_EQ(lines_hold_terminal_controls(filler + std::string(c.text)), c.holds) << c.text;
  }
}

}  // namespace
}  // namespace velmark
