// Shows converted fixtures in a real terminal emulator (tmux) exactly as wide as the
// width they were laid out to, and checks that the screen holds the output's text
// line for line. A line the program measured wrongly would wrap or leave a gap on
// screen, so this checks the program's column counts against the terminal's own:
// wide characters, box drawing, bullets and quote marks, and lines exactly as wide
// as the screen, which must not wrap.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "e2e/fixtures.h"
#include "layout/display_width.h"
#include "support/tmux_server.h"

namespace velmark::e2e {
namespace {

using test_terminal::ChildResult;
using test_terminal::TempDir;
using test_terminal::TmuxServer;

std::string trim_right(std::string line) {
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

// Lines with trailing blanks removed, and trailing empty lines dropped.
std::vector<std::string> screen_lines(const std::string& text) {
  std::vector<std::string> lines = split_lines(text);
  for (std::string& line : lines) line = trim_right(line);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string describe(const ChildResult& result) {
  return "status " + std::to_string(result.exit_status) + (result.timed_out ? " (timed out)" : "") +
         ", output: " + result.output + result.error_output;
}

// The fixtures whose every line fits its width. The code-block fixture is left out:
// its wrapped code lines are padded to the block width, wider than the screen, on
// purpose.
std::vector<FixtureCase> displayable_cases() {
  static const std::set<std::string> fitting = {"headers-quotes-rules", "links-and-tags", "list-entries",
                                                "table", "wide-characters"};
  std::vector<FixtureCase> cases;
  for (const FixtureCase& fixture : all_fixture_cases()) {
    if (fitting.count(fixture.name) != 0) cases.push_back(fixture);
  }
  return cases;
}

// Shows `stream` with cat in a new tmux pane of `columns` by `rows` cells and gives
// back the screen (scrollback included) once `last_line` appears in row `last_row`,
// or after a bounded wait.
void show_in_tmux(const std::string& stream, unsigned columns, unsigned rows, std::size_t last_row,
                  const std::string& last_line, std::vector<std::string>& shown) {
  TempDir dir;
  testing::write_text_file(dir.path() / "shown", stream);
  TmuxServer tmux(dir.path());
  const ChildResult version = tmux.run({"-V"});
  ASSERT_NE(version.exit_status, 127) << "tmux is not installed (tools/install-deps.sh installs it)";
  ASSERT_EQ(version.exit_status, 0) << describe(version);

  const ChildResult started =
      tmux.run({"new-session", "-d", "-x", std::to_string(columns), "-y", std::to_string(rows), "-c",
                dir.path().string(), "sh", "-c", "cat shown; exec sleep 600"});
  ASSERT_EQ(started.exit_status, 0) << describe(started);
  const ChildResult size = tmux.run({"display-message", "-p", "#{pane_width}x#{pane_height}"});
  ASSERT_EQ(size.output, std::to_string(columns) + "x" + std::to_string(rows) + "\n") << describe(size);

  // The capture starts at the top of the scrollback, so a line that wrapped shows up
  // where it happened.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const ChildResult capture = tmux.run({"capture-pane", "-p", "-S", "-"});
    ASSERT_EQ(capture.exit_status, 0) << describe(capture);
    shown = screen_lines(capture.output);
    if (shown.size() > last_row && shown[last_row] == last_line) return;
    if (std::chrono::steady_clock::now() > deadline) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void expect_same_rows(const std::vector<std::string>& shown, const std::vector<std::string>& expected,
                      const FixtureCase& fixture) {
  for (std::size_t i = 0; i < std::max(expected.size(), shown.size()); ++i) {
    const std::string want = i < expected.size() ? expected[i] : "<no line>";
    const std::string got = i < shown.size() ? shown[i] : "<no line>";
    ASSERT_EQ(got, want) << fixture.name << " at width " << fixture.width
                         << ": first difference on screen row " << i + 1;
  }
}

class TerminalDisplay : public ::testing::TestWithParam<FixtureCase> {};

// The output file itself, in a pane exactly the render width wide.
TEST_P(TerminalDisplay, ScreenShowsTheOutputTextLineForLine) {
  const FixtureCase& fixture = GetParam();
  std::string output;
  ASSERT_NO_THROW(output = convert_at_width(fixture.name, fixture.width));
  const std::vector<std::string> expected = screen_lines(strip_sgr(output));
  ASSERT_FALSE(expected.empty());

  // Room below the text for the cursor.
  const auto rows = static_cast<unsigned>(split_lines(output).size()) + 2;
  std::vector<std::string> shown;
  ASSERT_NO_FATAL_FAILURE(
      show_in_tmux(output, fixture.width, rows, expected.size() - 1, expected.back(), shown));
  expect_same_rows(shown, expected, fixture);
}

// Text alone cannot show a line drawn narrower than the program measured it (a right
// table border one column to the left reads the same). So every line is followed by
// a jump to the column one past the render width ("ESC [ n G") and a marker, in a pane
// one column wider: the blanks the terminal leaves before the marker must be exactly
// the columns the program's own measure says are left.
TEST_P(TerminalDisplay, EveryLineEndsInTheColumnTheProgramMeasured) {
  const FixtureCase& fixture = GetParam();
  std::string output;
  ASSERT_NO_THROW(output = convert_at_width(fixture.name, fixture.width));
  const std::vector<std::string> lines = split_lines(output);
  std::string stream;
  std::vector<std::string> expected;
  for (const std::string& line : lines) {
    const std::string text = strip_sgr(line);
    const std::size_t width = display_width(text);
    ASSERT_LE(width, fixture.width) << "line wider than the render width: " << text;
    stream += line + "\x1b[" + std::to_string(fixture.width + 1) + "G#\n";
    expected.push_back(text + std::string(fixture.width - width, ' ') + "#");
  }
  std::vector<std::string> shown;
  ASSERT_NO_FATAL_FAILURE(show_in_tmux(stream, fixture.width + 1, static_cast<unsigned>(lines.size()) + 2,
                                       expected.size() - 1, expected.back(), shown));
  expect_same_rows(shown, expected, fixture);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TerminalDisplay, ::testing::ValuesIn(displayable_cases()),
                         [](const ::testing::TestParamInfo<FixtureCase>& row) {
                           return case_name(row.param);
                         });

}  // namespace
}  // namespace velmark::e2e
