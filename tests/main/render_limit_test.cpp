// A document whose fills would pass the fill limit fails alone; the rest of the run
// is converted as usual.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "support/velmark_run.h"

namespace velmark {
namespace {

using ::testing::ElementsAre;
using testing::expected_output;
using testing::list_names;
using testing::read_text_file;
using testing::run_velmark;
using testing::TempDir;
using testing::VelmarkRunOptions;
using testing::write_tree;

// At 60,000 columns each of these documents of at most 80 kB would be written with
// more than 268 million columns beside its own text.
TEST(RenderLimit, DocumentsThatWouldAddTooManyColumnsFailTheirTasksOnly) {
  TempDir dir;
  // One line 60,000 wide fills each of the 9,000 short lines of its block to it.
  std::string code = "```\n" + std::string(60000, 'x') + "\n";
  // Each rule is a row of 60,000 glyphs; each level-1 header is centred by 29,999 blanks.
  std::string rules, headers;
  for (int i = 0; i < 9000; ++i) {
    code += "x\n";
    rules += "---\n";
    headers += "# x\n";
  }
  code += "```\n";
  const std::string normal = "# Fine\n\n* **entry** - a description\n";
  write_tree(dir.path(), {{"in/code/README.md", code},
                          {"in/rules/README.md", rules},
                          {"in/headers/README.md", headers},
                          {"in/normal/README.md", normal}});
  const auto tools = dir.path() / "tools";
  std::filesystem::create_directories(tools);
  test_terminal::write_fake_tput(tools, 60000, 24);
  const VelmarkRunOptions options{.working_dir = dir.path(),
                                  .environment = {{"PATH", test_terminal::path_with_prefix(tools)}}};

  const auto run = run_velmark({"in", "-o", "out"}, options);
  EXPECT_EQ(run.status, 1);
  const std::string report = "unexpected error result: Error { kind: FileTooLarge, message: \"";
  std::size_t reports = 0;
  for (std::size_t at = run.err.find(report); at != std::string::npos; at = run.err.find(report, at + 1))
    ++reports;
  EXPECT_EQ(reports, 3U) << run.err;
  EXPECT_THAT(list_names(dir.path() / "out"), ElementsAre("normal"));
  EXPECT_EQ(read_text_file(dir.path() / "out" / "normal"), expected_output(normal, options));
}

}  // namespace
}  // namespace velmark
