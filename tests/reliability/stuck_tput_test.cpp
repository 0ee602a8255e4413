// A "tput" that never exits, over a tree of many READMEs: the run ends within
// seconds, every document gets the fallback width, and nothing the stuck "tput"
// started outlives the run, whether the run ends by itself or by a signal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "reliability/fault_helpers.h"
#include "support/scripted_tput.h"

namespace velmark::testing {
namespace {

namespace fs = std::filesystem;
using test_terminal::ScriptedTput;
using test_terminal::still_running;
using test_terminal::write_scripted_tput;

constexpr int READMES = 20;

std::string list_name(int i) { return "list" + std::to_string(i); }

void add_readmes(const FaultTree& tree) {
  for (int i = 0; i < READMES; ++i) tree.add_readme(list_name(i), sample_readme(list_name(i)));
}

TEST(StuckTput, RunEndsWithTheFallbackWidthAndLeavesNoProcess) {
  FaultTree tree;
  add_readmes(tree);
  const ScriptedTput tput =
      write_scripted_tput(tree.tools(), test_terminal::stuck_tput::SLEEPS_HOLDING_PIPES);
  VelmarkRunOptions options = tree.options();
  options.timeout = std::chrono::seconds(20);  // a hang check only: the run takes a few seconds

  const VelmarkRun run = tree.run(options);
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  // Rendered where no "tput" can be found at all, which gives the fallback width.
  TempDir no_tools;
  VelmarkRunOptions fallback = tree.options();
  fallback.environment = {{"PATH", no_tools.path().string()}};
  for (int i = 0; i < READMES; ++i) {
    EXPECT_EQ(read_text_file(tree.output() / list_name(i)),
              expected_output(sample_readme(list_name(i)), fallback))
        << list_name(i);
  }
  EXPECT_FALSE(tput.pids().empty());
  EXPECT_EQ(still_running(tput.pids()), std::vector<pid_t>{});
}

// Starts the binary on `tree` as a process of its own, detached, with the tree's
// tools first on PATH.
pid_t start_velmark(const FaultTree& tree) {
  std::string binary = VELMARK_BINARY;
  std::vector<std::string> words = {binary, "in", "-o", "out"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const std::string path = "PATH=" + test_terminal::path_with_prefix(tree.tools());
  std::vector<char*> envp = {const_cast<char*>(path.c_str()), nullptr};
  const std::string root = tree.root().string();
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int null_device = ::open("/dev/null", O_RDWR);
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(null_device, fd);
    ::signal(SIGTERM, SIG_DFL);
    if (::chdir(root.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  return child;
}

TEST(StuckTput, InterruptedRunKillsTheTputStillRunning) {
  FaultTree tree;
  add_readmes(tree);
  const ScriptedTput tput =
      write_scripted_tput(tree.tools(), test_terminal::stuck_tput::SLEEPS_HOLDING_PIPES);
  const pid_t child = start_velmark(tree);

  // Interrupt while a "tput" hangs, well within its timeout: every conversion is
  // still waiting for its width, and nothing has been written yet.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (tput.pids().size() < 2 && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(child, SIGTERM);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_FALSE(tput.pids().empty());
  EXPECT_EQ(still_running(tput.pids()), std::vector<pid_t>{});
  EXPECT_EQ(list_names(tree.output()), std::vector<std::string>{});  // not even a temporary file
}

}  // namespace
}  // namespace velmark::testing
