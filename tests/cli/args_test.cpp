// Runs the built program for the texts, streams and exit statuses of the
// command line, including what only a real process shows: the invoked file
// name, flushing, and a broken pipe.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "velmark/version.h"

namespace velmark {
namespace {

namespace fs = std::filesystem;

// What one finished child left behind. The out field stays empty in BrokenPipe mode, since nothing
// reads the pipe then.
struct ProcessRun {
  std::string out;
  std::string err;
  int status = -1;  // the exit status, or 128 + signal number
};

enum class StdoutMode { Captured, BrokenPipe };

// Takes over fd and closes it. The loop ends when read returns 0, which happens only once every
// copy of the pipe's write end is closed; a read error also ends it and keeps the text gathered so
// far.
std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) != 0;) {
    if (n < 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

// The env list is the child's whole environment, so by default it is empty and no colour variable
// of the shell running the tests gets through. The program is started by path, without a PATH
// search.
ProcessRun run(const std::string& program, std::vector<std::string> args, std::vector<std::string> env = {},
               const fs::path& cwd = fs::current_path(), StdoutMode mode = StdoutMode::Captured) {
  int out[2];
  int err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  // Without a reader the child's first write to stdout fails with EPIPE.
  if (mode == StdoutMode::BrokenPipe) close(out[0]);

  args.insert(args.begin(), program);
  std::vector<char*> argv;
  // These pointers lead into the strings of args, so the program word has to be inserted before
  // they are taken.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The argument arrays are built before the fork, which leaves the child only a few system calls
  // to make before execve.
  const pid_t pid = fork();
  if (pid == 0) {
    // _exit skips the exit handlers and stdio buffers copied from the test process; a failed chdir
    // or execve shows up as status 127.
    if (chdir(cwd.c_str()) != 0) _exit(127);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  // While the parent holds a write end itself, read_all would never see the end of the stream.
  close(out[1]);
  close(err[1]);
  ProcessRun result;
  if (mode == StdoutMode::Captured) result.out = read_all(out[0]);
  result.err = read_all(err[0]);
  int wait_status = 0;
  // Waiting comes after reading, because a child blocked on a full pipe would never exit.
  waitpid(pid, &wait_status, 0);
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  return result;
}

class BinaryCommandLine : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's directory.
    dir_ = fs::temp_directory_path() / ("velmark-args-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

const std::string BINARY = VELMARK_BINARY;

TEST_F(BinaryCommandLine, HelpGoesToStdoutPlainWhenPiped) {
  const ProcessRun r = run(BINARY, {"--help"}, {"TERM=xterm"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("Usage: velmark [OPTIONS] <INPUT_DIR>\n\nArguments:\n")) << r.out;
  EXPECT_TRUE(r.out.ends_with("  -V, --version                  Print version\n")) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST_F(BinaryCommandLine, HelpIsColouredWhenForced) {
  const ProcessRun r = run(BINARY, {"-h"}, {"CLICOLOR_FORCE=1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[1mvelmark\x1b[0m [OPTIONS]")) << r.out;
}

TEST_F(BinaryCommandLine, VersionIgnoresLaterWords) {
  const ProcessRun r = run(BINARY, {"-V", "extra", "words"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "velmark " VELMARK_VERSION_STRING "\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(BinaryCommandLine, UsageErrorGoesToStderrAndTouchesNoFile) {
  const ProcessRun r = run(BINARY, {"-o", "made"}, {}, dir_);
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "error: the following required arguments were not provided:\n  <INPUT_DIR>\n\n"
            "Usage: velmark --output-dir <OUTPUT_DIR> <INPUT_DIR>\n\n"
            "For more information, try '--help'.\n");
  EXPECT_FALSE(fs::exists(dir_ / "made"));
}

TEST_F(BinaryCommandLine, UsageLinesNameTheInvokedLink) {
  // The link's path becomes the child's first argument, so the usage line takes its last part,
  // mdconv, while the version line keeps the fixed name.
  const fs::path link = dir_ / "mdconv";
  fs::create_symlink(BINARY, link);
  const ProcessRun error = run(link.string(), {"a", "b"});
  EXPECT_EQ(error.status, 2);
  EXPECT_NE(error.err.find("Usage: mdconv [OPTIONS] <INPUT_DIR>\n"), std::string::npos) << error.err;
  EXPECT_EQ(run(link.string(), {"--version"}).out, "velmark " VELMARK_VERSION_STRING "\n");
}

TEST_F(BinaryCommandLine, HelpOrVersionIntoAPipeWithoutReaderFails) {
  for (const char* word : {"--help", "--version"}) {
    const ProcessRun r = run(BINARY, {word}, {}, dir_, StdoutMode::BrokenPipe);
    // A process ended by SIGPIPE, signal 13, would give 141 here; status 1 shows that it met the
    // write error itself and exited.
    EXPECT_EQ(r.status, 1) << word;
    EXPECT_NE(r.err.find("\nCould not write to standard output: Os { code: 32, kind: BrokenPipe"),
              std::string::npos)
        << r.err;
  }
}

}  // namespace
}  // namespace velmark
