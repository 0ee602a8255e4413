// A tmux server of the test's own, on a private socket inside a directory, killed
// with the object. Tests use it to show output in a real terminal emulator, or to
// type into an interactive program and read its screen.
//
//   TmuxServer tmux(dir.path());
//   tmux.run({"new-session", "-d", "-x", "80", "-y", "24", "sh"});
//   ChildResult screen = tmux.run({"capture-pane", "-p"});
#pragma once

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/terminal.h"

namespace velmark::test_terminal {

class TmuxServer {
 public:
  // `environment` is set in the tmux server, and so in every program it starts.
  explicit TmuxServer(const std::filesystem::path& dir,
                      std::vector<std::pair<std::string, std::optional<std::string>>> environment = {})
      : dir_(dir), environment_(std::move(environment)) {
    static int counter = 0;
    socket_ = "velmark-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    write_text_file(dir_ / "tmux.conf", "set-option -g status off\n");
  }
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;
  ~TmuxServer() { run({"kill-server"}); }

  ChildResult run(const std::vector<std::string>& args) const {
    ChildSetup setup = detached();
    setup.working_dir = dir_;
    setup.timeout = std::chrono::seconds(20);
    setup.environment = {{"TMUX_TMPDIR", dir_.string()},
                         {"TMUX", std::nullopt},
                         {"TERM", "xterm-256color"},
                         {"LC_ALL", "C.UTF-8"}};
    setup.environment.insert(setup.environment.end(), environment_.begin(), environment_.end());
    std::vector<std::string> argv{"tmux", "-u", "-f", (dir_ / "tmux.conf").string(), "-L", socket_};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_command(setup, argv);
  }

 private:
  std::filesystem::path dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> environment_;
  std::string socket_;
};

}  // namespace velmark::test_terminal
