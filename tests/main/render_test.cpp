#include "main/render.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/terminal.h"
#include "support/written_text.h"
#include "system/render_width.h"

namespace velmark {
namespace {

using testing::written_at;

// True when every ESC in `out` opens an SGR sequence: "[", digits and ";", "m".
bool only_sgr_sequences(std::string_view out) {
  for (std::size_t at = out.find('\x1b'); at != std::string_view::npos; at = out.find('\x1b', at + 1)) {
    std::size_t i = at + 1;
    if (i >= out.size() || out[i] != '[') return false;
    for (++i; i < out.size() && (out[i] == ';' || (out[i] >= '0' && out[i] <= '9')); ++i) {
    }
    if (i >= out.size() || out[i] != 'm') return false;
  }
  return true;
}

TEST(Render, EmptyTextAndOneBlankLine) {
  EXPECT_EQ(render(""), "");
  EXPECT_EQ(render("\n"), "\n");
}

// render lays the text out at the width of the terminal it runs under: the
// controlling terminal's, or without one what "tput" says. Children of this process
// stand in for both, each at a width the text comes out differently at.
TEST(Render, LaysOutAtTheWidthOfItsTerminal) {
  const std::string text = "# Title\n\nA paragraph long enough to be wrapped at thirty columns.\n\n---\n";
  ASSERT_NE(written_at(text, 30), written_at(text, 44));
  ASSERT_NE(written_at(text, 30), written_at(text, FALLBACK_COLUMNS));
  ASSERT_NE(written_at(text, 44), written_at(text, FALLBACK_COLUMNS));

  const auto render_text = [&] { return render(text); };
  test_terminal::TempDir dir;
  test_terminal::write_fake_tput(dir.path(), 30, 24);
  const test_terminal::ChildResult detached = test_terminal::run_child(
      test_terminal::detached(test_terminal::path_with_prefix(dir.path())), render_text);
  EXPECT_EQ(detached.report, written_at(text, 30));
  const test_terminal::ChildResult under_terminal =
      test_terminal::run_child(test_terminal::under_terminal({44, 20}), render_text);
  EXPECT_EQ(under_terminal.report, written_at(text, 44));
}

TEST(Render, DocumentEscapeSequencesAreNotPassedToTheOutput) {
  const std::string_view text =
      "# \x1b]0;title\x07Head\n"
      "- item \x1b[8mhidden\n"
      "> \xc2\x9b"
      "2J quote\n"
      "| a\x1b[1m | b |\n|---|---|\n| \x1b]52;c;eA==\x07 | d |\n"
      "    code \x1bP+q\x1b\\\n"
      "rm -rf ~/ #\recho \x0ehello\x0f\r\n";
  const std::string out = written_at(text, 40);
  EXPECT_TRUE(only_sgr_sequences(out)) << out;
  EXPECT_EQ(out.find("\xc2\x9b"), std::string::npos);
  EXPECT_NE(out.find("]0;titleHead"), std::string::npos);
  EXPECT_NE(out.find("hidden"), std::string::npos);
  // A carriage return inside a line and shift-out and -in are dropped too; the one
  // that ends a CRLF line is no part of the text.
  EXPECT_NE(out.find("rm -rf ~/ #echo hello"), std::string::npos);
  for (const char control : {'\r', '\x07', '\x0e', '\x0f'}) EXPECT_EQ(out.find(control), std::string::npos);
}

}  // namespace
}  // namespace velmark
