// Types into bash, zsh and fish, each running in tmux with the completion file of
// completions/ loaded, presses Tab, and reads the command line off the screen: an
// option's long name, and directory names for the input directory and for the
// value of -o. Next to each directory lies a file of the same beginning, so a
// completion that offered files as well would stop short.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "support/terminal.h"
#include "support/tmux_server.h"

namespace velmark {
namespace {

namespace fs = std::filesystem;
using test_terminal::ChildResult;
using test_terminal::TempDir;
using test_terminal::TmuxServer;
using test_terminal::write_text_file;

const fs::path COMPLETIONS = fs::path(VELMARK_SOURCE_DIR) / "completions";

struct Shell {
  const char* name;
  // Writes the shell's start-up files into `home` and gives its command line. Every
  // shell prints the prompt "$ " and has nothing but the velmark completion added.
  std::vector<std::string> (*start)(const fs::path& home);
};

std::vector<std::string> start_bash(const fs::path& home) {
  write_text_file(home / "bashrc", "PS1='$ '\nsource '" + (COMPLETIONS / "velmark.bash").string() + "'\n");
  return {"bash", "--noprofile", "--rcfile", (home / "bashrc").string(), "-i"};
}

std::vector<std::string> start_zsh(const fs::path& home) {
  write_text_file(home / ".zshrc", "PS1='$ '\nfpath=('" + COMPLETIONS.string() +
                                       "' $fpath)\nautoload -Uz compinit && compinit -u -D\n");
  return {"zsh", "-i"};
}

std::vector<std::string> start_fish(const fs::path& home) {
  (void)home;
  return {"fish", "--no-config", "--interactive", "--init-command",
          "function fish_prompt; echo -n '$ '; end; set -g fish_autosuggestion_enabled 0; source '" +
              (COMPLETIONS / "velmark.fish").string() + "'"};
}

const Shell SHELLS[] = {{"bash", start_bash}, {"zsh", start_zsh}, {"fish", start_fish}};

struct Completion {
  const char* typed;
  // The command line after Tab, trailing blanks removed: one of these. zsh puts
  // the "=" of an option that takes a value right behind its name.
  std::vector<std::string> completed;
};

const Completion COMPLETIONS_TO_CHECK[] = {
    {"velmark --out", {"velmark --output-dir", "velmark --output-dir="}},
    {"velmark outd", {"velmark outdir-one/"}},
    {"velmark -o outd", {"velmark -o outdir-one/"}},
};

std::string describe(const ChildResult& result) {
  return "status " + std::to_string(result.exit_status) + (result.timed_out ? " (timed out)" : "") +
         ", output: " + result.output + result.error_output;
}

// The line the cursor is on, trailing blanks removed, and the whole screen, for
// messages.
struct CursorLine {
  std::string text;
  std::string screen;
};

CursorLine cursor_line(const TmuxServer& tmux) {
  const ChildResult row = tmux.run({"display-message", "-p", "#{cursor_y}"});
  const ChildResult capture = tmux.run({"capture-pane", "-p"});
  CursorLine result{"", capture.output};
  if (row.exit_status != 0 || capture.exit_status != 0) return result;
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = capture.output.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(capture.output.substr(start, end - start));
  const std::size_t y = std::stoul(row.output);
  if (y >= lines.size()) return result;
  result.text = lines[y];
  result.text.erase(result.text.find_last_not_of(' ') + 1);
  return result;
}

// Waits until the cursor line is the prompt followed by one of `wanted`; false
// after ten seconds.
bool wait_for_line(const TmuxServer& tmux, const std::vector<std::string>& wanted, CursorLine& seen) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    seen = cursor_line(tmux);
    for (const std::string& text : wanted) {
      if (seen.text == (text.empty() ? "$" : "$ " + text)) return true;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void PrintTo(const Shell& shell, std::ostream* out) { *out << shell.name; }

class CompletionInShell : public ::testing::TestWithParam<Shell> {};

TEST_P(CompletionInShell, CompletesTheLongOptionAndDirectoryNames) {
  const Shell& shell = GetParam();
  TempDir dir;
  const fs::path home = dir.path() / "home";
  const fs::path work = dir.path() / "work";
  fs::create_directories(home);
  fs::create_directories(work / "outdir-one");
  write_text_file(work / "outdoor.md", "not a directory\n");

  const std::string path = fs::path(VELMARK_BINARY).parent_path().string() + ":" + std::getenv("PATH");
  TmuxServer tmux(dir.path(), {{"HOME", home.string()},
                               {"ZDOTDIR", home.string()},
                               {"XDG_CONFIG_HOME", (home / "config").string()},
                               {"XDG_DATA_HOME", (home / "data").string()},
                               {"INPUTRC", "/dev/null"},
                               {"PATH", path}});
  const ChildResult version = tmux.run({"-V"});
  ASSERT_NE(version.exit_status, 127) << "tmux is not installed (tools/install-deps.sh installs it)";
  std::vector<std::string> args{"new-session", "-d", "-x", "100", "-y", "30", "-c", work.string()};
  for (const std::string& word : shell.start(home)) args.push_back(word);
  const ChildResult started = tmux.run(args);
  ASSERT_EQ(started.exit_status, 0) << describe(started);

  CursorLine seen;
  ASSERT_TRUE(wait_for_line(tmux, {""}, seen))
      << shell.name << " shows no prompt (tools/install-deps.sh installs bash, zsh and fish):\n"
      << seen.screen;
  for (const Completion& completion : COMPLETIONS_TO_CHECK) {
    ASSERT_EQ(tmux.run({"send-keys", "-l", completion.typed}).exit_status, 0);
    ASSERT_EQ(tmux.run({"send-keys", "Tab"}).exit_status, 0);
    EXPECT_TRUE(wait_for_line(tmux, completion.completed, seen))
        << shell.name << ": '" << completion.typed << "' and Tab give '" << seen.text << "', not '"
        << completion.completed.front() << "'. Screen:\n"
        << seen.screen;
    ASSERT_EQ(tmux.run({"send-keys", "C-c"}).exit_status, 0);
    ASSERT_TRUE(wait_for_line(tmux, {""}, seen)) << shell.name << " shows no fresh prompt after Ctrl-C:\n"
                                                 << seen.screen;
  }
}

INSTANTIATE_TEST_SUITE_P(Shells, CompletionInShell, ::testing::ValuesIn(SHELLS),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace velmark
