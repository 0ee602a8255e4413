// Helpers for the fault tests: reading the fatal failure reports a run wrote to
// standard error, running the binary with a fixed terminal width, as another user
// or under a shell's limits, and catching a run while it writes its outputs.
#pragma once

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/terminal.h"
#include "support/velmark_run.h"
#include "velmark/version.h"

namespace velmark::testing {

namespace fs = std::filesystem;

// One fatal failure report: «thread 'T' failed at L:», the message line, and the
// line that says what it is about («README: P» or «Path: P»), when there is one.
struct Report {
  std::string thread;
  std::string location;
  std::string message;
  std::string subject;
};

struct ParsedReports {
  std::vector<Report> reports;
  std::size_t note_lines = 0;
  // Whatever standard error held besides reports and note lines.
  std::string stray;
};

// «thread 'T' failed at src/main/F:L:C:» as {T, src/main/F:L:C}, or nothing.
inline std::optional<std::pair<std::string, std::string>> report_heading(const std::string& line) {
  const std::string start = "thread '";
  const std::string middle = "' failed at ";
  if (line.rfind(start, 0) != 0 || line.empty() || line.back() != ':') return std::nullopt;
  const std::size_t quote = line.find(middle, start.size());
  if (quote == std::string::npos) return std::nullopt;
  const std::string location = line.substr(quote + middle.size(), line.size() - 1 - quote - middle.size());
  // src/main/<file>:<line>:<column>
  const std::size_t column = location.rfind(':');
  const std::size_t row =
      column == std::string::npos || column == 0 ? std::string::npos : location.rfind(':', column - 1);
  const auto digits = [](const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
  };
  if (location.rfind("src/main/", 0) != 0 || row == std::string::npos ||
      !digits(location.substr(row + 1, column - row - 1)) || !digits(location.substr(column + 1))) {
    return std::nullopt;
  }
  return std::make_pair(line.substr(start.size(), quote - start.size()), location);
}

inline ParsedReports parse_reports(const std::string& err) {
  ParsedReports parsed;
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < err.size()) {
    const std::size_t end = err.find('\n', start);
    if (end == std::string::npos) {
      parsed.stray += err.substr(start);
      break;
    }
    lines.push_back(err.substr(start, end - start));
    start = end + 1;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto heading = report_heading(lines[i]);
    if (heading && i + 1 < lines.size()) {
      parsed.reports.push_back({heading->first, heading->second, lines[i + 1], {}});
      ++i;
      const auto is_subject = [&](std::size_t at) {
        return at < lines.size() &&
               (lines[at].rfind("README: ", 0) == 0 || lines[at].rfind("Path: ", 0) == 0);
      };
      if (is_subject(i + 1)) parsed.reports.back().subject = lines[++i];
    } else if (lines[i].rfind("note: ", 0) == 0) {
      ++parsed.note_lines;
    } else {
      parsed.stray += lines[i] + "\n";
    }
  }
  return parsed;
}

// A tree with a fake "tput" that reports a fixed width, so the binary and the
// reference rendering agree on the width whatever runs the tests.
class FaultTree {
 public:
  FaultTree() : FaultTree(std::filesystem::temp_directory_path()) {}
  // The tree in a fresh directory below `parent`: on the file system mounted there.
  explicit FaultTree(const std::filesystem::path& parent) : dir_(parent) {
    std::filesystem::create_directories(tools());
    test_terminal::write_fake_tput(tools(), 72, 24);
    // Readable by an unprivileged user running the binary in the permission tests.
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);
  }

  const std::filesystem::path& root() const { return dir_.path(); }
  std::filesystem::path input() const { return root() / "in"; }
  std::filesystem::path output() const { return root() / "out"; }
  std::filesystem::path tools() const { return root() / "tools"; }

  // Writes in/<dir>/README.md.
  void add_readme(const std::string& dir, const std::string& text) const {
    write_tree(input(), {{dir + "/README.md", text}});
  }

  VelmarkRunOptions options() const {
    VelmarkRunOptions options;
    options.working_dir = root();
    options.environment = {{"PATH", test_terminal::path_with_prefix(tools())},
                           {"VELMARK_BACKTRACE", std::nullopt}};
    return options;
  }

  VelmarkRun run(VelmarkRunOptions options) const { return run_velmark({"in", "-o", "out"}, options); }
  VelmarkRun run() const { return run(options()); }

  std::string expected(const std::string& readme) const { return expected_output(readme, options()); }

 private:
  TempDir dir_;
};

// A README big enough to wrap and fill several lines at any width.
inline std::string sample_readme(const std::string& title) {
  return "# " + title +
         "\n\nSome **bold** text, a [link](https://example.org) and `code`.\n\n"
         "* one item\n* two items\n\n| a | b |\n|---|:-:|\n| 1 | 2 |\n\n---\n";
}

inline const std::string WORKER = "velmark-worker";
inline const std::string UNEXPECTED = "unexpected error result: ";
inline const std::string MISSING_VALUE = "expected a value, found none";
inline const std::string WRITE_FAILED = "Error writing file!: ";

// The two good READMEs every fault tree holds beside its faulty entry.
inline void add_good_readmes(const FaultTree& tree) {
  tree.add_readme("awesome-alpha", sample_readme("Alpha"));
  tree.add_readme("beta", sample_readme("Beta") + "Closing words.\n");
}

// Adds in/list0 to in/list<count - 1>, each README its own sample, and returns the
// output each must give, by output name.
inline std::map<std::string, std::string> add_sample_lists(const FaultTree& tree, int count) {
  std::map<std::string, std::string> expected;
  for (int i = 0; i < count; ++i) {
    const std::string name = "list" + std::to_string(i);
    tree.add_readme(name, sample_readme(name));
    expected[name] = tree.expected(sample_readme(name));
  }
  return expected;
}

// Both good READMEs were converted exactly, and the output directory holds nothing
// but `names` (no temporary file, no partial output).
inline void expect_good_outputs(const FaultTree& tree, std::vector<std::string> names = {"alpha", "beta"}) {
  EXPECT_EQ(list_names(tree.output()), names);
  EXPECT_EQ(read_text_file(tree.output() / "alpha"), tree.expected(sample_readme("Alpha")));
  EXPECT_EQ(read_text_file(tree.output() / "beta"),
            tree.expected(sample_readme("Beta") + "Closing words.\n"));
}

// Standard error holds exactly one report, from a worker, whose message starts with
// `message_start`, and the note line of the first report. The report names the
// README of in/<readme_dir>.
inline Report expect_one_worker_report(const VelmarkRun& run, const std::string& message_start,
                                       const std::string& readme_dir) {
  const ParsedReports parsed = parse_reports(run.err);
  EXPECT_EQ(parsed.stray, "") << run.err;
  EXPECT_EQ(parsed.note_lines, 1u) << run.err;
  EXPECT_EQ(parsed.reports.size(), 1u) << run.err;
  if (parsed.reports.empty()) return {};
  EXPECT_EQ(parsed.reports[0].thread, WORKER);
  EXPECT_THAT(parsed.reports[0].message, ::testing::StartsWith(message_start));
  EXPECT_EQ(parsed.reports[0].subject, "README: in/" + readme_dir + "/README.md");
  return parsed.reports[0];
}

// Runs `script` with /bin/sh in the tree's root, the way a user meets a limit or a
// closed descriptor: set up by the shell, then `exec "$VELMARK" ...`.
inline VelmarkRun run_in_shell(const FaultTree& tree, const std::string& script) {
  test_terminal::ChildSetup setup = test_terminal::detached(test_terminal::path_with_prefix(tree.tools()));
  setup.working_dir = tree.root();
  setup.environment = {{"VELMARK", VELMARK_BINARY}, {"VELMARK_BACKTRACE", std::nullopt}};
  const test_terminal::ChildResult child = test_terminal::run_command(setup, {"/bin/sh", "-c", script});
  return VelmarkRun{child.exit_status, child.timed_out, child.output, child.error_output};
}

// Runs `command` in the tree's root as the user and group `uid`, a number of the
// row's own that no account needs to hold, so that no other process counts against
// the user's limits: through setpriv, which needs root. `setup` says where the
// child's streams go.
inline VelmarkRun run_as_user(const FaultTree& tree, uid_t uid, const std::vector<std::string>& command,
                              test_terminal::ChildSetup setup) {
  const std::string id = std::to_string(uid);
  std::vector<std::string> argv = {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
  argv.insert(argv.end(), command.begin(), command.end());
  setup.path = test_terminal::path_with_prefix(tree.tools());
  setup.working_dir = tree.root();
  setup.environment.emplace_back("VELMARK_BACKTRACE", std::nullopt);
  const test_terminal::ChildResult child = test_terminal::run_command(setup, argv);
  return VelmarkRun{child.exit_status, child.timed_out, child.output, child.error_output};
}

// Why the binary cannot run as the user `uid` here, or nothing.
inline std::optional<std::string> user_run_impossible(const FaultTree& tree, uid_t uid) {
  if (::geteuid() != 0) return "running as a user of its own needs root, for setpriv";
  if (::access("/usr/bin/setpriv", X_OK) != 0) return "setpriv is not installed";
  const VelmarkRun probe = run_as_user(tree, uid, {VELMARK_BINARY, "--version"}, test_terminal::detached());
  if (probe.status != 0 || probe.out != "velmark " VELMARK_VERSION_STRING "\n") {
    return "the binary does not start as uid " + std::to_string(uid) + " (status " +
           std::to_string(probe.status) + "): " + probe.err;
  }
  return std::nullopt;
}

#define SKIP_UNLESS_USER_RUNS(tree, uid)                                       \
  do {                                                                         \
    if (const auto why = user_run_impossible(tree, uid)) GTEST_SKIP() << *why; \
  } while (false)

// Makes the tree usable by another user: directories open to all, files readable.
inline void open_up(const FaultTree& tree) {
  for (const auto& entry : fs::recursive_directory_iterator(tree.root())) {
    if (entry.is_symlink()) continue;
    fs::permissions(entry.path(), entry.is_directory() ? fs::perms::all
                                                       : fs::perms::owner_all | fs::perms::group_read |
                                                             fs::perms::others_read | fs::perms::others_exec);
  }
}

// Names in `dir` that are temporary files.
inline std::vector<std::string> temp_names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const std::string& name : list_names(dir)) {
    if (name.find(".tmp-") != std::string::npos) names.push_back(name);
  }
  return names;
}

// Whether process `pid` has an output open in `dir` that is not in place yet: an
// unnamed file («DIR/#123 (deleted)») or a named temporary file. The probe a run
// makes of the directory at its start, also removed while open, is no output.
inline bool writing_into(pid_t pid, const fs::path& dir) {
  const std::string prefix = dir.string() + "/";
  std::error_code error;
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code unreadable;
    const std::string target = fs::read_symlink(fd.path(), unreadable).string();
    if (target.rfind(prefix, 0) == 0 && target.find("/.velmark-probe-") == std::string::npos &&
        (target.find(" (deleted)") != std::string::npos || target.find(".tmp-") != std::string::npos)) {
      return true;
    }
  }
  return false;
}

struct Interrupted {
  bool caught_writing = false;
  int wait_status = 0;
};

// Starts `script` with /bin/sh in the tree's root (with every signal at its default
// action, as a login shell has them) and sends `signal_number` the moment the run is
// seen writing an output. Standard error goes to the file «err» in the root.
inline Interrupted interrupt_while_writing(const FaultTree& tree, const std::string& script,
                                           int signal_number) {
  fs::create_directories(tree.output());
  std::vector<std::string> words = {"/bin/sh", "-c", script};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = {"PATH=" + test_terminal::path_with_prefix(tree.tools()),
                                          std::string("VELMARK=") + VELMARK_BINARY};
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string root = tree.root().string();
  const std::string err = (tree.root() / "err").string();

  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int null_device = ::open("/dev/null", O_RDWR);
    const int err_file = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(null_device, STDIN_FILENO);
    ::dup2(null_device, STDOUT_FILENO);
    ::dup2(err_file, STDERR_FILENO);
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) ::sigaction(s, &default_action, nullptr);
    if (::chdir(root.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  const fs::path output = fs::canonical(tree.output());
  Interrupted result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!result.caught_writing && std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(child, &result.wait_status, WNOHANG) == child) return result;
    if (writing_into(child, output)) {
      ::kill(child, signal_number);
      result.caught_writing = true;
    }
  }
  if (!result.caught_writing) ::kill(child, SIGKILL);
  ::waitpid(child, &result.wait_status, 0);
  return result;
}

// Six READMEs whose outputs take long enough to write that a run is caught at it.
inline std::string big_readme() {
  std::string big = "# Big\n\n";
  while (big.size() < 2 * 1024 * 1024)
    big += "Plenty of **text** with `code` and *style* to write, line after line.\n";
  return big;
}

inline void add_big_readmes(const FaultTree& tree, const std::string& big, int count) {
  fs::create_directories(tree.input());
  write_text_file(tree.input() / "big.md", big);
  for (int i = 0; i < count; ++i) {
    fs::create_directories(tree.input() / ("big" + std::to_string(i)));
    fs::create_symlink("../big.md", tree.input() / ("big" + std::to_string(i)) / "README.md");
  }
}

// Every output is the old one or the whole new one; nothing else is there.
inline void expect_whole_or_old(const FaultTree& tree, const std::string& expected) {
  EXPECT_THAT(temp_names(tree.output()), ::testing::IsEmpty());
  for (const std::string& name : list_names(tree.output())) {
    const std::string text = read_text_file(tree.output() / name);
    EXPECT_TRUE(text == "old\n" || text == expected) << name << ": " << text.size() << " bytes";
  }
}

}  // namespace velmark::testing
