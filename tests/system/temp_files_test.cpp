#include "system/temp_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "support/velmark_run.h"
#include "system/output_file.h"

namespace velmark {
namespace {

using ::testing::IsEmpty;
using testing::list_names;
using testing::TempDir;

// Forks a child that catches the clean-up signals (after ignoring `ignored`, if
// set), stages an output under a name in `dir` and sends itself `signal_number`
// while writing it. Returns the child's wait status.
int signal_while_staging(const std::filesystem::path& dir, int signal_number, int ignored = 0) {
  const std::string target = (dir / "out").string();
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit no_core{0, 0};  // SIGQUIT and SIGXCPU would dump one
    ::setrlimit(RLIMIT_CORE, &no_core);
    if (ignored != 0) ::signal(ignored, SIG_IGN);
    install_cleanup_handlers();
    {
      Result<OutputFile> file = OutputFile::open(target, OutputStaging::Named);
      if (!file.ok() || !file.value().write("half of it").ok()) ::_exit(2);
      ::kill(::getpid(), signal_number);
    }
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return status;
}

TEST(CleanupHandlers, EachSignalRemovesTheTemporaryFileAndStillEndsTheProcess) {
  for (const int signal_number : CLEANUP_SIGNALS) {
    SCOPED_TRACE(::strsignal(signal_number));
    TempDir dir;
    const int status = signal_while_staging(dir.path(), signal_number);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal_number);
    EXPECT_THAT(list_names(dir.path()), IsEmpty());
  }
}

TEST(CleanupHandlers, SignalIgnoredBeforehandStaysIgnored) {
  TempDir dir;
  const int status = signal_while_staging(dir.path(), SIGHUP, SIGHUP);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_THAT(list_names(dir.path()), IsEmpty());
}

}  // namespace
}  // namespace velmark
