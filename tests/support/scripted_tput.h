// Fake "tput" programs given as shell commands, among them ones that never finish
// on their own, and a check that the processes they started are gone again.
//
//   TempDir dir;
//   const ScriptedTput tput = write_scripted_tput(dir.path(), stuck_tput::SLEEPS_HOLDING_PIPES);
//   ... run with dir first on PATH (path_with_prefix) ...
//   EXPECT_EQ(tput.runs(), "cols\n");
//   EXPECT_EQ(still_running(tput.pids()), std::vector<pid_t>{});
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/terminal.h"

namespace velmark::test_terminal {

// Commands for write_scripted_tput. Each appends the ids of the processes it
// leaves running to the file "$pids".
namespace stuck_tput {
// Sleeps for good, and so does a child it started, which holds both pipes too.
inline constexpr const char* SLEEPS_HOLDING_PIPES =
    "sleep 600 & echo $! >> \"$pids\"; echo $$ >> \"$pids\"; exec sleep 600";
// Prints a width and exits at once, but leaves a child holding its pipes.
inline constexpr const char* EXITS_LEAVING_CHILD = "echo 80; sleep 600 & echo $! >> \"$pids\"";
// Closes its output at once, then never exits.
inline constexpr const char* CLOSES_OUTPUT_AND_SLEEPS =
    "exec >/dev/null 2>&1; echo $$ >> \"$pids\"; exec sleep 600";
}  // namespace stuck_tput

struct ScriptedTput {
  std::filesystem::path dir;

  // Each run's argument and a line feed, in the order the runs started.
  [[nodiscard]] std::string runs() const { return read_text_file(dir / "tput.runs"); }

  // The ids the runs wrote to "$pids".
  [[nodiscard]] std::vector<pid_t> pids() const {
    std::istringstream in(read_text_file(dir / "tput.pids"));
    std::vector<pid_t> ids;
    for (pid_t id; in >> id;) ids.push_back(id);
    return ids;
  }
};

// Writes an executable "tput" into `dir` that logs its argument and then runs
// `commands`, with $dir naming `dir` and $pids the file pids() reads.
inline ScriptedTput write_scripted_tput(const std::filesystem::path& dir, const std::string& commands) {
  const std::string script =
      "#!/bin/sh\n"
      "dir='" +
      dir.string() +
      "'\n"
      "pids=\"$dir/tput.pids\"\n"
      "printf '%s\\n' \"$1\" >> \"$dir/tput.runs\"\n" +
      commands + "\n";
  write_text_file(dir / "tput", script);
  std::filesystem::permissions(dir / "tput", std::filesystem::perms::owner_all);
  return ScriptedTput{dir};
}

// Whether process `id` is alive: a zombie is dead, whoever is yet to reap it.
inline bool is_running(pid_t id) {
  const std::string stat = read_text_file("/proc/" + std::to_string(id) + "/stat");
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat.size()) return false;
  const char state = stat[name_end + 2];
  return state != 'Z' && state != 'X';
}

// Those of `ids` still running after a grace of a few seconds: a process killed
// with SIGKILL may take a moment to die.
inline std::vector<pid_t> still_running(const std::vector<pid_t>& ids) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  std::vector<pid_t> running;
  do {
    running.clear();
    for (const pid_t id : ids) {
      if (is_running(id)) running.push_back(id);
    }
    if (running.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return running;
}

}  // namespace velmark::test_terminal
