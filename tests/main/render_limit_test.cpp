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
using ::testing::HasSubstr;
using testing::list_names;
using testing::read_text_file;
using testing::run_velmark;
using testing::TempDir;
using testing::VelmarkRunOptions;
using testing::write_tree;

TEST(RenderLimit, AHugeCodeLineFailsItsTaskOnly) {
  TempDir dir;
  // At 60,000 columns one line of that width makes each of the 6,000 short lines
  // of its block filled to it: 360 million columns of fill from 72 kB of text.
  std::string huge = "```\n" + std::string(60000, 'x') + "\n";
  for (int i = 0; i < 6000; ++i) huge += "x\n";
  huge += "```\n";
  const std::string normal = "# Fine\n\n* **entry** - a description\n";
  write_tree(dir.path(), {{"in/huge/README.md", huge}, {"in/normal/README.md", normal}});
  const auto tools = dir.path() / "tools";
  std::filesystem::create_directories(tools);
  test_terminal::write_fake_tput(tools, 60000, 24);
  const VelmarkRunOptions options{.working_dir = dir.path(),
                                  .environment = {{"PATH", test_terminal::path_with_prefix(tools)}}};

  const auto run = run_velmark({"in", "-o", "out"}, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("unexpected error result: Error { kind: FileTooLarge, message: \""));
  EXPECT_THAT(list_names(dir.path() / "out"), ElementsAre("normal"));
  EXPECT_EQ(read_text_file(dir.path() / "out" / "normal"), expected_output(normal, options));
}

}  // namespace
}  // namespace velmark
