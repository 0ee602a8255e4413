// Running the built velmark binary in a test: arguments in, standard output,
// standard error and exit status out, with the child detached from any terminal.
//
//   TempDir dir;
//   write_tree(dir.path(), {{"in/a/README.md", "# A\n"}});
//   VelmarkRun run = run_velmark({"in", "-o", "out"}, {.working_dir = dir.path()});
//   EXPECT_EQ(run.status, 0);
//
// Built on the child-process helpers of terminal.h; call from the test's main
// thread only (the child is forked).
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "main/render.h"
#include "markdown/simplify.h"
#include "support/terminal.h"

#ifndef VELMARK_BINARY
#error "VELMARK_BINARY must name the built velmark executable"
#endif

namespace velmark::testing {

using test_terminal::read_text_file;
using test_terminal::TempDir;
using test_terminal::write_text_file;

struct VelmarkRunOptions {
  std::optional<std::filesystem::path> working_dir{};
  // Variables to set (or, with no value, to remove) in the child.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment{};
  // RLIMIT_FSIZE for the child, in bytes. SIGXFSZ has its default action, as a
  // shell leaves it: the program itself must keep the limit from killing it.
  std::optional<rlim_t> file_size_limit{};
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};
};

struct VelmarkRun {
  int status = -1;  // exit code, or 128 + signal number
  bool timed_out = false;
  std::string out;
  std::string err;
};

inline test_terminal::ChildSetup child_setup(const VelmarkRunOptions& options) {
  test_terminal::ChildSetup setup = test_terminal::detached();
  setup.working_dir = options.working_dir;
  setup.environment = options.environment;
  setup.timeout = options.timeout;
  return setup;
}

inline VelmarkRun run_velmark(const std::vector<std::string>& args, const VelmarkRunOptions& options = {}) {
  std::vector<std::string> arguments{VELMARK_BINARY};
  arguments.insert(arguments.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const auto limit = options.file_size_limit;

  const test_terminal::ChildResult child =
      test_terminal::run_child(child_setup(options), [&]() -> std::string {
        // In the forked child: async-signal-safe calls only.
        if (limit) {
          const rlimit value{*limit, *limit};
          if (::setrlimit(RLIMIT_FSIZE, &value) != 0) ::_exit(126);
          struct sigaction default_action {};
          default_action.sa_handler = SIG_DFL;
          ::sigaction(SIGXFSZ, &default_action, nullptr);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
      });
  return VelmarkRun{child.exit_status, child.timed_out, child.output, child.error_output};
}

// What the binary writes for a README holding `readme`: the simplified text rendered
// in a child set up like the one run_velmark starts, so the terminal width agrees.
inline std::string expected_output(const std::string& readme, const VelmarkRunOptions& options = {}) {
  const test_terminal::ChildResult child = test_terminal::run_child(
      child_setup(options), [&] { return velmark::render(simplified_text(readme)); });
  if (child.exit_status != 0) throw std::runtime_error("rendering in a child failed");
  return child.report;
}

// Writes each file (relative path, contents), creating the directories on the way.
inline void write_tree(const std::filesystem::path& root,
                       std::initializer_list<std::pair<std::string, std::string>> files) {
  for (const auto& [relative, contents] : files) {
    const std::filesystem::path file = root / relative;
    std::filesystem::create_directories(file.parent_path());
    write_text_file(file, contents);
  }
}

// The names in `dir`, sorted; empty when it does not exist.
inline std::vector<std::string> list_names(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace velmark::testing
