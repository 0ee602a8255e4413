// Standard streams in the states a parent can leave them in: non-blocking (as
// Node-based runners leave them), full, or a device that takes nothing. Every
// report and every help text is written whole, or the run says it was not.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "reliability/fault_helpers.h"
#include "velmark/version.h"

namespace velmark::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;

struct StreamRun {
  int status = -1;
  std::string stream;  // what the parent read from the non-blocking pipe
};

// Runs the binary with `args` in the tree's root, its standard output or standard
// error (`fd`) a pipe whose write end is non-blocking, the other one /dev/null. The
// pipe is filled to the brim before the run starts, and the parent only begins to
// read after a pause, so the run meets EAGAIN.
StreamRun run_into_nonblocking_pipe(const FaultTree& tree, std::vector<std::string> args, int fd,
                                    const std::string& extra_variable = "") {
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  EXPECT_EQ(::fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
  std::string filled;
  const std::string chunk(4096, '.');
  for (ssize_t written; (written = ::write(fds[1], chunk.data(), chunk.size())) > 0;)
    filled.append(chunk, 0, static_cast<std::size_t>(written));

  args.insert(args.begin(), VELMARK_BINARY);
  std::vector<char*> argv;
  for (std::string& word : args) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string root = tree.root().string();
  const std::string path = "PATH=" + test_terminal::path_with_prefix(tree.tools());
  std::vector<char*> envp = {const_cast<char*>(path.c_str())};
  if (!extra_variable.empty()) envp.push_back(const_cast<char*>(extra_variable.c_str()));
  envp.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null_device = ::open("/dev/null", O_RDWR);
    ::dup2(null_device, STDIN_FILENO);
    ::dup2(null_device, fd == STDOUT_FILENO ? STDERR_FILENO : STDOUT_FILENO);
    ::dup2(fds[1], fd);  // dup2 clears close-on-exec; O_NONBLOCK stays, as a parent leaves it
    if (::chdir(root.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::string received;
  char buffer[65536];
  for (ssize_t count; (count = ::read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (count < 0) break;
    received.append(buffer, static_cast<std::size_t>(count));
    // A slow reader: the run keeps meeting a full pipe.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ::close(fds[0]);
  int wait_status = 0;
  ::waitpid(child, &wait_status, 0);
  EXPECT_THAT(received, StartsWith(filled));
  return StreamRun{WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status),
                   received.substr(std::min(filled.size(), received.size()))};
}

TEST(StandardStreams, NonBlockingStandardErrorGetsEveryReportWhole) {
  FaultTree tree;
  constexpr int BROKEN = 1500;
  for (int i = 0; i < BROKEN; ++i) tree.add_readme("broken" + std::to_string(i), "\xff not UTF-8\n");

  const StreamRun run = run_into_nonblocking_pipe(tree, {"in", "-o", "out"}, STDERR_FILENO);
  EXPECT_EQ(run.status, 1);
  const ParsedReports parsed = parse_reports(run.stream);
  EXPECT_EQ(parsed.stray, "");
  EXPECT_EQ(parsed.note_lines, 1u);
  ASSERT_EQ(parsed.reports.size(), static_cast<std::size_t>(BROKEN));
  for (const Report& report : parsed.reports) {
    EXPECT_EQ(report.message,
              UNEXPECTED + "Error { kind: InvalidData, message: \"stream did not contain valid UTF-8\" }");
    EXPECT_THAT(report.subject, StartsWith("README: in/broken"));
  }

  // With backtraces, each report ends in its frames instead of the note, all whole.
  const StreamRun traced =
      run_into_nonblocking_pipe(tree, {"in", "-o", "out"}, STDERR_FILENO, "VELMARK_BACKTRACE=1");
  EXPECT_EQ(traced.status, 1);
  const ParsedReports with_frames = parse_reports(traced.stream);
  EXPECT_EQ(with_frames.reports.size(), static_cast<std::size_t>(BROKEN));
  std::size_t headings = 0;
  std::size_t frames = 0;
  std::istringstream stray(with_frames.stray);
  for (std::string line; std::getline(stray, line);) {
    if (line == "stack backtrace:") {
      ++headings;
    } else {
      ++frames;
      EXPECT_TRUE(line.find("[0x") != std::string::npos && line.back() == ']') << line;
    }
  }
  EXPECT_EQ(headings, static_cast<std::size_t>(BROKEN));
  EXPECT_GE(frames, headings);
  EXPECT_TRUE(traced.stream.ends_with("]\n"));
}

TEST(StandardStreams, NonBlockingStandardOutputGetsTheWholeHelp) {
  FaultTree tree;
  const StreamRun help = run_into_nonblocking_pipe(tree, {"--help"}, STDOUT_FILENO);
  EXPECT_EQ(help.status, 0);
  EXPECT_THAT(help.stream, StartsWith("Usage: velmark [OPTIONS] <INPUT_DIR>\n"));
  EXPECT_TRUE(help.stream.ends_with("  -V, --version                  Print version\n")) << help.stream;
  const StreamRun version = run_into_nonblocking_pipe(tree, {"-V"}, STDOUT_FILENO);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.stream, "velmark " VELMARK_VERSION_STRING "\n");
}

TEST(StandardStreams, HelpOrVersionIntoAFullDeviceFails) {
  FaultTree tree;
  for (const char* word : {"-V", "--version", "-h", "--help"}) {
    SCOPED_TRACE(word);
    const VelmarkRun run = run_in_shell(tree, std::string("exec \"$VELMARK\" ") + word + " >/dev/full");
    EXPECT_EQ(run.status, 1);
    const ParsedReports parsed = parse_reports(run.err);
    EXPECT_EQ(parsed.stray, "") << run.err;
    ASSERT_EQ(parsed.reports.size(), 1u) << run.err;
    EXPECT_EQ(parsed.reports[0].thread, "main");
    EXPECT_EQ(parsed.reports[0].message,
              "Could not write to standard output: Os { code: 28, kind: StorageFull, "
              "message: \"No space left on device\" }");
    EXPECT_EQ(parsed.reports[0].subject, "");
  }
  EXPECT_FALSE(fs::exists(tree.output()));
}

}  // namespace
}  // namespace velmark::testing
