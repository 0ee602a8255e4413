// A document whose width cannot be asked for lack of file descriptors fails with
// the operating system's error, instead of being laid out at the fallback width.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "main/render.h"
#include "support/descriptor_limit.h"
#include "support/terminal.h"

namespace velmark {
namespace {

using test_terminal::TempDir;
using ::testing::StartsWith;

TEST(RenderWidthFailure, LackOfDescriptorsFailsTheDocument) {
  TempDir dir;
  test_terminal::write_fake_tput(dir.path(), 83, 24);
  const test_terminal::ChildResult result = test_terminal::run_child(
      test_terminal::detached(test_terminal::path_with_prefix(dir.path())), []() -> std::string {
        if (!test_terminal::leave_free_descriptors(0)) return "no limit";
        const Result<std::string> rendered = render_within_limit("# Title\n\nA line.\n");
        return rendered.ok() ? "rendered" : rendered.error().debug;
      });
  EXPECT_THAT(result.report, StartsWith("Os { code: 24, kind: "));
  EXPECT_THAT(result.report, ::testing::EndsWith("message: \"Too many open files\" }"));
}

}  // namespace
}  // namespace velmark
