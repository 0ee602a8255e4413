// Runs under a limit on the number of processes and threads, set with prlimit for a
// user of its own, as an administrator sets it for an account: the run cannot
// start the workers it wants, and converts with those it gets, or on its main
// thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "reliability/fault_helpers.h"
#include "support/sanitizers.h"

namespace velmark::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// A pseudo-terminal gives the width without starting "tput", which a limit of one
// process could not start.
constexpr test_terminal::WindowSize TERMINAL{72, 24};

TEST(ProcessLimits, FewProcessesStillConvertEveryReadme) {
  // Each limit with a user of its own, so that no process of another row counts
  // (and outside the range other rows pick theirs from).
  const std::map<int, uid_t> users = {{1, 61101}, {3, 61103}, {8, 61108}};
  for (const auto& [limit, uid] : users) {
    SCOPED_TRACE("--nproc=" + std::to_string(limit));
    FaultTree tree;
    const std::map<std::string, std::string> expected = add_sample_lists(tree, 12);
    open_up(tree);
    SKIP_UNLESS_USER_RUNS(tree, uid);
    const std::string nproc = "--nproc=" + std::to_string(limit);
    test_terminal::ChildSetup terminal = test_terminal::under_terminal(TERMINAL);
    terminal.error_to_terminal = true;
    terminal.environment = {{"NO_COLOR", "1"}};
#ifdef VELMARK_SANITIZED
    // The leak check at exit runs on a thread of its own, which the limit forbids.
    terminal.environment.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
#endif

    const VelmarkRun run =
        run_as_user(tree, uid, {"/usr/bin/prlimit", nproc, VELMARK_BINARY, "in", "-o", "out"}, terminal);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "");
    std::vector<std::string> names;
    for (const auto& [name, text] : expected) names.push_back(name);
    EXPECT_EQ(list_names(tree.output()), names);
    for (const auto& [name, text] : expected)
      EXPECT_TRUE(read_text_file(tree.output() / name) == text) << name;

    // The command line needs no thread at all.
    const VelmarkRun help =
        run_as_user(tree, uid, {"/usr/bin/prlimit", nproc, VELMARK_BINARY, "--help"}, terminal);
    EXPECT_EQ(help.status, 0) << help.out;
    EXPECT_THAT(help.out, StartsWith("Usage: velmark [OPTIONS] <INPUT_DIR>"));
    const VelmarkRun usage = run_as_user(tree, uid, {"/usr/bin/prlimit", nproc, VELMARK_BINARY}, terminal);
    EXPECT_EQ(usage.status, 2) << usage.out;
    EXPECT_THAT(usage.out, HasSubstr("the following required arguments were not provided"));
  }
}

}  // namespace
}  // namespace velmark::testing
