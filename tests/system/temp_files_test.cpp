/*
 * Checks how temporary files are named, locked by their writer and removed, either by a signal
 * handler in a dying process or by a later sweep of the directory. The signal tests fork, so the
 * signal hits a child and the parent judges by the wait status and by what the directory still
 * lists. The sweep and lock tests play the writer themselves, with a descriptor they open and
 * lock.
 */
#include "system/temp_files.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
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
using testing::write_text_file;

// Forks a child that catches the clean-up signals (after ignoring `ignored`, if
// set), stages an output under a name in `dir` and sends itself `signal_number`
// while writing it. Returns the child's wait status.
int signal_while_staging(const std::filesystem::path& dir, int signal_number, int ignored = 0) {
  const std::string target = (dir / "out").string();
  const pid_t child = ::fork();
  if (child == 0) {
    const rlimit no_core{0, 0};  // SIGQUIT and SIGXCPU would dump one
    ::setrlimit(RLIMIT_CORE, &no_core);
    // Has to precede the installation, which is expected to leave a signal alone if it is already
    // ignored.
    if (ignored != 0) ::signal(ignored, SIG_IGN);
    install_cleanup_handlers();
    {
      // The inner block destroys the output before _exit, which runs no destructors. Exit status 2
      // sets a failed staging apart from a signal that was survived.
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
    // The child must die of the signal itself; a handler that cleaned up and then exited would
    // fail here.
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

TEST(TempFileNames, AreADotAStemAndSixCharactersOfTheAlphabet) {
  const std::string made = temp_file_name("cooking");
  EXPECT_EQ(made.rfind(".cooking.tmp-", 0), 0u) << made;
  EXPECT_TRUE(is_temp_file_name(made));
  // In the second name the stem is ".tmp-x", so the first ".tmp-" is not the one that ends the
  // stem.
  for (const char* name : {".a.tmp-Ab3xYz", "..tmp-x.tmp-000000"})
    EXPECT_TRUE(is_temp_file_name(name)) << name;
  // The first name has an empty stem, and the fifth has six characters but one is a hyphen.
  for (const char* name : {"..tmp-Ab3xYz", "a.tmp-Ab3xYz", ".a.tmp-Ab3xY", ".a.tmp-Ab3xYzz", ".a.tmp-Ab3-Yz",
                           ".a.tmp_Ab3xYz", ".velmark-probe-Ab3xYz"}) {
    EXPECT_FALSE(is_temp_file_name(name)) << name;
  }
}

TEST(SweepAbandonedTempFiles, RemovesOnlyTheFilesNoWriterHolds) {
  TempDir dir;
  const auto make = [&](const std::string& name) {
    write_text_file(dir.path() / name, "x");
    return (dir.path() / name).string();
  };
  make(".dead.tmp-AAAAAA");
  make(".velmark-probe-Xy12Zw");
  const std::string live = make(".live.tmp-BBBBBB");
  make("cooking");
  make(".cooking.tmp-12345");  // one character short
  std::filesystem::create_directory(dir.path() / ".dir.tmp-CCCCCC");
  // The sweep runs in this same process, so the lock has to hold against its other descriptors
  // too.
  const int writer = ::open(live.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(lock_as_writer(writer, live), 0);

  sweep_abandoned_temp_files(dir.path().string());
  EXPECT_THAT(list_names(dir.path()),
              ::testing::ElementsAre(".cooking.tmp-12345", ".dir.tmp-CCCCCC", ".live.tmp-BBBBBB", "cooking"));
  ::close(writer);  // as a writer that dies: the lock goes with its descriptor
  sweep_abandoned_temp_files(dir.path().string());
  EXPECT_THAT(list_names(dir.path()),
              ::testing::ElementsAre(".cooking.tmp-12345", ".dir.tmp-CCCCCC", "cooking"));
}

TEST(LockAsWriter, SaysWhenTheNameNoLongerHoldsTheFile) {
  TempDir dir;
  const std::string path = (dir.path() / ".out.tmp-AAAAAA").string();
  write_text_file(path, "x");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The descriptor keeps the removed file alive, so the path now names a different file.
  std::filesystem::remove(path);
  write_text_file(path, "someone else's");
  EXPECT_EQ(lock_as_writer(fd, path), EEXIST);
  ::close(fd);
}

}  // namespace
}  // namespace velmark
