// Converts every README fixture with the built binary at each width it has an
// expected-output file for, and compares the result byte for byte.
#include "e2e/fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

namespace velmark::e2e {
namespace {

// "" when equal; otherwise where the two texts part, line by line.
std::string first_difference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  const std::vector<std::string> want = split_lines(expected);
  const std::vector<std::string> got = split_lines(actual);
  std::ostringstream message;
  for (std::size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
    const std::string* w = i < want.size() ? &want[i] : nullptr;
    const std::string* g = i < got.size() ? &got[i] : nullptr;
    if (w != nullptr && g != nullptr && *w == *g) continue;
    message << "first difference in line " << i + 1 << " (expected " << want.size() << " lines, got "
            << got.size() << ")\n  expected: " << (w != nullptr ? visible(*w) : "<no line>")
            << "\n  actual:   " << (g != nullptr ? visible(*g) : "<no line>");
    return message.str();
  }
  // Same lines: the texts differ only in the line feed at the very end.
  return "the texts differ only in their final line feed";
}

TEST(Fixtures, EveryFixtureHasAReadmeAndExpectedOutput) {
  const std::vector<FixtureCase> cases = all_fixture_cases();
  ASSERT_FALSE(cases.empty()) << "no expected-w<WIDTH> files under " << fixtures_dir();
  for (const auto& dir : std::filesystem::directory_iterator(fixtures_dir())) {
    const std::string name = dir.path().filename().string();
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() / "README.md")) << name;
    EXPECT_TRUE(std::any_of(cases.begin(), cases.end(), [&](const FixtureCase& c) { return c.name == name; }))
        << name << " has no expected-w<WIDTH> file";
  }
}

class FixtureOutput : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureOutput, MatchesExpectedFileByteForByte) {
  const FixtureCase& fixture = GetParam();
  const std::string expected = testing::read_text_file(expected_file(fixture));
  ASSERT_FALSE(expected.empty()) << expected_file(fixture);
  std::string actual;
  ASSERT_NO_THROW(actual = convert_at_width(fixture.name, fixture.width));
  const std::string difference = first_difference(expected, actual);
  EXPECT_TRUE(difference.empty()) << fixture.name << " at width " << fixture.width << ": " << difference;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureOutput, ::testing::ValuesIn(all_fixture_cases()),
                         [](const ::testing::TestParamInfo<FixtureCase>& row) {
                           return case_name(row.param);
                         });

}  // namespace
}  // namespace velmark::e2e
