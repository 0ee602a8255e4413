// The README fixtures of the end-to-end tests and the conversion of one of them by the
// built binary at a chosen width.
//
// Each directory tests/e2e/fixtures/<name> holds a README.md and, for every width W
// it is checked at, the binary's output at that width in expected-w<W>.
#pragma once

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <regex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/terminal.h"
#include "support/velmark_run.h"

#ifndef VELMARK_SOURCE_DIR
#error "VELMARK_SOURCE_DIR must name the source tree"
#endif

namespace velmark::e2e {

inline std::filesystem::path fixtures_dir() {
  return std::filesystem::path(VELMARK_SOURCE_DIR) / "tests" / "e2e" / "fixtures";
}

struct FixtureCase {
  std::string name;  // the fixture's directory name
  unsigned width = 0;
};

inline void PrintTo(const FixtureCase& fixture, std::ostream* out) {
  *out << fixture.name << " at width " << fixture.width;
}

// The width named by an expected-output file, or 0 for any other file name.
inline unsigned expected_file_width(const std::string& file_name) {
  const std::string prefix = "expected-w";
  if (file_name.rfind(prefix, 0) != 0 || file_name.size() == prefix.size() ||
      file_name.size() > prefix.size() + 4) {
    return 0;
  }
  unsigned width = 0;
  for (const char c : file_name.substr(prefix.size())) {
    if (c < '0' || c > '9') return 0;
    width = width * 10 + static_cast<unsigned>(c - '0');
  }
  return width;
}

inline std::filesystem::path expected_file(const FixtureCase& fixture) {
  return fixtures_dir() / fixture.name / ("expected-w" + std::to_string(fixture.width));
}

// Every (fixture, width) pair that has an expected-output file, sorted.
inline std::vector<FixtureCase> all_fixture_cases() {
  std::vector<FixtureCase> cases;
  std::error_code error;
  for (const auto& dir : std::filesystem::directory_iterator(fixtures_dir(), error)) {
    if (!dir.is_directory()) continue;
    for (const auto& file : std::filesystem::directory_iterator(dir.path())) {
      const unsigned width = expected_file_width(file.path().filename().string());
      if (width != 0) cases.push_back({dir.path().filename().string(), width});
    }
  }
  std::sort(cases.begin(), cases.end(), [](const FixtureCase& a, const FixtureCase& b) {
    return a.name != b.name ? a.name < b.name : a.width < b.width;
  });
  return cases;
}

// A readable test name: letters, digits and underscores only.
inline std::string case_name(const FixtureCase& fixture) {
  std::string name = fixture.name + "_w" + std::to_string(fixture.width);
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name;
}

// Runs the binary on a tree holding only the fixture's README, detached from every
// terminal and with a fake "tput" first on PATH, so the document is laid out at
// exactly `width` columns. Returns the output file's bytes; throws with the run's
// standard error when the run does not end cleanly with that one file.
inline std::string convert_at_width(const std::string& fixture_name, unsigned width) {
  using namespace velmark::testing;
  TempDir dir;
  const std::filesystem::path bin = dir.path() / "bin";
  std::filesystem::create_directories(bin);
  test_terminal::write_fake_tput(bin, width, 40);
  std::filesystem::create_directories(dir.path() / "in" / "doc");
  std::filesystem::copy_file(fixtures_dir() / fixture_name / "README.md",
                             dir.path() / "in" / "doc" / "README.md");

  const VelmarkRun run = run_velmark(
      {"in", "-o", "out"},
      {.working_dir = dir.path(), .environment = {{"PATH", test_terminal::path_with_prefix(bin)}}});
  if (run.status != 0 || run.timed_out || !run.err.empty() || !run.out.empty()) {
    throw std::runtime_error("velmark ended with status " + std::to_string(run.status) +
                             (run.timed_out ? " (timed out)" : "") + ", standard error:\n" + run.err);
  }
  if (list_names(dir.path() / "out") != std::vector<std::string>{"doc"}) {
    throw std::runtime_error("velmark did not write exactly the output file \"doc\"");
  }
  return read_text_file(dir.path() / "out" / "doc");
}

// The text with every SGR sequence (ESC "[" parameters "m") removed.
inline std::string strip_sgr(const std::string& text) {
  static const std::regex sgr("\x1b\\[[0-9;]*m");
  return std::regex_replace(text, sgr, "");
}

// The text cut at line feeds; a final line feed ends the last line and starts none.
inline std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// A line with the escape character shown as "ESC", for failure messages.
inline std::string visible(std::string_view line) {
  std::string out;
  for (const char c : line) out += c == '\x1b' ? std::string("ESC") : std::string(1, c);
  return out;
}

}  // namespace velmark::e2e
