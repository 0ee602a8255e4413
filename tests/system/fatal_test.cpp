/*
 * Checks the text that a fatal failure writes to standard error. Failures are provoked inside a
 * capturing call, and the captured text is then matched as a whole, so a surplus or missing line
 * fails the test. A report is a heading with thread and source location, then the message, then
 * optional lines for the subject and the backtrace note.
 */
#include "system/fatal.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "support/captured_stderr.h"
#include "support/velmark_run.h"

namespace velmark {
namespace {

using ::testing::MatchesRegex;

using testing::captured_stderr;

// The location is taken once and its own line and column build the expected text, so moving this
// test in the file does not break it.
TEST(Fatal, HeadingNamesThreadAndProjectRelativeLocation) {
  const SourceLocation here = SourceLocation::current();
  EXPECT_EQ(std::string(here.file_name()), "tests/system/fatal_test.cpp");
  EXPECT_EQ(report_heading("main", here),
            "thread 'main' failed at tests/system/fatal_test.cpp:" + std::to_string(here.line()) + ":" +
                std::to_string(here.column()) + ":");
}

// With a message, must() puts it before the error; without one, a stock phrase takes its place.
// The two calls that hold a value return it and add nothing to the captured text.
TEST(Fatal, ReportsInThreeParts) {
  ::unsetenv("VELMARK_BACKTRACE");
  const std::string err = captured_stderr([] {
    EXPECT_THROW(must(Result<int>(os_error(28)), "Error writing file!"), FatalFailure);
    EXPECT_THROW(must(Result<int>(custom_error("InvalidData", "bad"))), FatalFailure);
    EXPECT_THROW(must(std::optional<int>()), FatalFailure);
    EXPECT_EQ(must(std::optional<int>(7)), 7);
    EXPECT_EQ(must(Result<int>(8), "unused"), 8);
  });
  const std::string heading = "thread 'main' failed at tests/system/fatal_test\\.cpp:[0-9]+:[0-9]+:\n";
  // The note line comes with the first report of the process only.
  EXPECT_THAT(
      err,
      MatchesRegex(heading +
                   "Error writing file!: Os \\{ code: 28, kind: StorageFull, message: \"No space left "
                   "on device\" \\}\n"
                   "note: set VELMARK_BACKTRACE=1 in the environment to show a backtrace\n" +
                   heading + "unexpected error result: Error \\{ kind: InvalidData, message: \"bad\" \\}\n" +
                   heading + "expected a value, found none\n"));
}

// The README line lasts as long as the `about` object: the third report, made after its block, has
// none. The note is optional in the pattern because an earlier test in the same process may have
// used it up. The escape byte in the path must come out as the four characters \x1b.
TEST(Fatal, ReportNamesItsReadmeAfterTheMessage) {
  ::unsetenv("VELMARK_BACKTRACE");
  const std::string err = captured_stderr([] {
    {
      const ReportsAboutReadme about("in/x\x1b/README.md");
      report_fatal("first", SourceLocation::current());
      // Another subject replaces the README for one report.
      report_fatal("second", SourceLocation::current(), ReportSubject{PATH_LABEL, "in/locked"});
    }
    report_fatal("third", SourceLocation::current());
  });
  const std::string heading = "thread 'main' failed at tests/system/fatal_test\\.cpp:[0-9]+:[0-9]+:\n";
  EXPECT_THAT(err, MatchesRegex(heading + "first\nREADME: in/x\\\\x1b/README\\.md\n(note: .*\n)?" + heading +
                                "second\nPath: in/locked\n" + heading + "third\n"));
}

TEST(Fatal, QuotesMessagesSafely) {
  EXPECT_EQ(custom_error("InvalidInput", "a \"b\"\\\n\x1b").debug,
            "Error { kind: InvalidInput, message: \"a \\\"b\\\"\\\\\\n\\x1b\" }");
}

}  // namespace
}  // namespace velmark
