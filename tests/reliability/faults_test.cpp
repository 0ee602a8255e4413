// Faults of the whole binary: inputs that are not readable text, outputs that
// cannot be written, and trees that change while the run goes on. In every case the
// failing conversion reports itself and nothing else is lost: the other READMEs are
// converted, no temporary file is left behind and no output file is partial.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "reliability/fault_helpers.h"
#include "velmark/version.h"

namespace velmark::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(Faults, UnreadableInputsFailTheirTaskOnly) {
  struct Case {
    const char* name;
    void (*make)(const fs::path& readme);
    std::string message;  // the start of the report's message
  };
  const std::vector<Case> cases = {
      {"fifo", [](const fs::path& readme) { ASSERT_EQ(::mkfifo(readme.c_str(), 0644), 0); },
       UNEXPECTED + "Error { kind: InvalidInput"},
      {"link to /dev/zero", [](const fs::path& readme) { fs::create_symlink("/dev/zero", readme); },
       UNEXPECTED + "Error { kind: InvalidInput"},
      {"directory", [](const fs::path& readme) { fs::create_directory(readme); },
       UNEXPECTED + "Os { code: 21, kind: IsADirectory"},
      {"invalid UTF-8", [](const fs::path& readme) { write_text_file(readme, "# ok\n\xff\xfe bad\n"); },
       UNEXPECTED + "Error { kind: InvalidData, message: \"stream did not contain valid UTF-8\" }"},
      {"dangling link", [](const fs::path& readme) { fs::create_symlink("nowhere", readme); },
       UNEXPECTED + "Os { code: 2, kind: NotFound"},
      {"link to a fifo",
       [](const fs::path& readme) {
         ASSERT_EQ(::mkfifo((readme.parent_path() / "pipe").c_str(), 0644), 0);
         fs::create_symlink("pipe", readme);
       },
       UNEXPECTED + "Error { kind: InvalidInput"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FaultTree tree;
    add_good_readmes(tree);
    fs::create_directories(tree.input() / "faulty");
    c.make(tree.input() / "faulty" / "README.md");

    const VelmarkRun run = tree.run();
    EXPECT_FALSE(run.timed_out);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    expect_one_worker_report(run, c.message, "faulty");
    expect_good_outputs(tree);
  }
}

TEST(Faults, FailuresAmongManyConversionsCostTheOthersNothing) {
  // The run waits for its tasks in start order, many more of them than there are
  // workers; failures early and late in that order must neither end the wait
  // before the rest are written nor cost the rest their output.
  FaultTree tree;
  std::map<std::string, std::string> expected = add_sample_lists(tree, 60);
  for (const char* name : {"broken1", "broken2", "broken3"}) {
    fs::create_directories(tree.input() / name);
    write_text_file(tree.input() / name / "README.md", "\xff not UTF-8\n");
  }

  const VelmarkRun run = tree.run();
  EXPECT_EQ(run.status, 1);
  const ParsedReports parsed = parse_reports(run.err);
  EXPECT_EQ(parsed.stray, "");
  EXPECT_EQ(parsed.reports.size(), 3u) << run.err;
  EXPECT_EQ(parsed.note_lines, 1u);
  std::vector<std::string> names;
  for (const auto& [name, text] : expected) names.push_back(name);
  EXPECT_EQ(list_names(tree.output()), names);
  for (const auto& [name, text] : expected) EXPECT_EQ(read_text_file(tree.output() / name), text) << name;
}

TEST(Faults, DirectoryNameThatIsNotUtf8NamesItsOutputByteForByte) {
  FaultTree tree;
  add_good_readmes(tree);
  tree.add_readme("awesome-bad\xff\xfename", sample_readme("Bad"));

  const VelmarkRun run = tree.run();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  expect_good_outputs(tree, {"alpha", "bad\xff\xfename", "beta"});
  EXPECT_EQ(read_text_file(tree.output() / "bad\xff\xfename"), tree.expected(sample_readme("Bad")));
}

TEST(Faults, WriteTargetsThatAreDirectories) {
  FaultTree tree;
  add_good_readmes(tree);
  tree.add_readme("awesome.", sample_readme("Dot"));  // the output name «.»: the directory itself
  tree.add_readme("taken", sample_readme("Taken"));
  fs::create_directories(tree.output() / "taken");

  const VelmarkRun run = tree.run();
  EXPECT_EQ(run.status, 1);
  const ParsedReports parsed = parse_reports(run.err);
  EXPECT_EQ(parsed.stray, "") << run.err;
  ASSERT_EQ(parsed.reports.size(), 2u) << run.err;
  for (const Report& report : parsed.reports) {
    EXPECT_EQ(report.thread, WORKER);
    EXPECT_THAT(report.message, StartsWith(WRITE_FAILED + "Os { code: 21, kind: IsADirectory"));
  }
  expect_good_outputs(tree, {"alpha", "beta", "taken"});
  EXPECT_TRUE(fs::is_empty(tree.output() / "taken"));
}

TEST(Faults, LinkInTheOutputDirectoryIsReplacedNotFollowed) {
  FaultTree tree;
  add_good_readmes(tree);
  fs::create_directories(tree.output());
  write_text_file(tree.root() / "victim", "precious\n");
  fs::create_symlink("../victim", tree.output() / "alpha");

  const VelmarkRun run = tree.run();
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(read_text_file(tree.root() / "victim"), "precious\n");
  EXPECT_FALSE(fs::is_symlink(tree.output() / "alpha"));
  expect_good_outputs(tree);
}

TEST(Faults, OutputDirectoryThatIsAFileStopsTheRun) {
  FaultTree tree;
  add_good_readmes(tree);
  write_text_file(tree.output(), "not a directory\n");

  const VelmarkRun run = tree.run();
  EXPECT_EQ(run.status, 101);
  const ParsedReports parsed = parse_reports(run.err);
  EXPECT_EQ(parsed.stray, "");
  ASSERT_EQ(parsed.reports.size(), 1u) << run.err;
  EXPECT_EQ(parsed.reports[0].thread, "main");
  EXPECT_THAT(parsed.reports[0].message,
              StartsWith("Could not create directory: Os { code: 17, kind: AlreadyExists"));
  EXPECT_EQ(read_text_file(tree.output()), "not a directory\n");
  EXPECT_EQ(list_names(tree.root()), (std::vector<std::string>{"in", "out", "tools"}));

  // Below a file, the directory cannot be made either.
  const VelmarkRun below = run_velmark({"in", "-o", "out/sub"}, tree.options());
  EXPECT_EQ(below.status, 101);
  EXPECT_THAT(below.err, HasSubstr("Could not create directory: Os { code: 20, kind: NotADirectory"));
}

TEST(Faults, ReportsIntoAPipeNobodyReadsCostNoOutput) {
  FaultTree tree;
  add_good_readmes(tree);
  for (const char* name : {"fifo1", "fifo2"}) {
    fs::create_directories(tree.input() / name);
    ASSERT_EQ(::mkfifo((tree.input() / name / "README.md").c_str(), 0644), 0);
  }
  std::string binary = VELMARK_BINARY;
  std::vector<std::string> words = {binary, "in", "-o", "out"};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  test_terminal::ChildSetup setup = test_terminal::detached(test_terminal::path_with_prefix(tree.tools()));
  setup.working_dir = tree.root();

  // As `velmark in 2>&1 | head -1` once head has gone: standard error is a pipe
  // without a reader, and SIGPIPE has its default action, as a shell leaves it.
  const test_terminal::ChildResult child = test_terminal::run_child(setup, [&]() -> std::string {
    int fds[2];
    if (::pipe(fds) != 0) ::_exit(126);
    ::close(fds[0]);
    ::dup2(fds[1], STDERR_FILENO);
    ::signal(SIGPIPE, SIG_DFL);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  });
  EXPECT_EQ(child.exit_status, 1);
  expect_good_outputs(tree);
}

// A fake "tput" that, on its first run, removes `victim` and then reports a width.
// The binary asks for the width while rendering each document, after reading it
// and before writing it, so the removal lands in the middle of the run.
void write_removing_tput(const FaultTree& tree, const fs::path& victim) {
  const std::string script =
      "#!/bin/sh\n"
      "if mkdir '" +
      (tree.tools() / "removed").string() +
      "' 2>/dev/null; then\n"
      "  rm -rf '" +
      victim.string() +
      "'\n"
      "fi\n"
      "echo 72\n";
  write_text_file(tree.tools() / "tput", script);
  fs::permissions(tree.tools() / "tput", fs::perms::owner_all);
}

TEST(Faults, OutputDirectoryRemovedDuringTheRun) {
  FaultTree tree;
  std::map<std::string, std::string> expected = add_sample_lists(tree, 12);
  write_removing_tput(tree, tree.output());

  const VelmarkRun run = tree.run();
  const ParsedReports parsed = parse_reports(run.err);
  EXPECT_EQ(run.status, parsed.reports.empty() ? 0 : 1);
  EXPECT_EQ(parsed.stray, "") << run.err;
  // Conversions that wrote before the removal lost their file with the directory;
  // later ones report their failed write. A file written while the removal was
  // under way can keep the directory alive, but only as a complete output, so a
  // run can also end with no report at all; the status then says so.
  for (const Report& report : parsed.reports) {
    EXPECT_EQ(report.thread, WORKER);
    EXPECT_THAT(report.message, StartsWith(WRITE_FAILED + "Os { code: 2, kind: NotFound"));
  }
  for (const std::string& name : list_names(tree.output())) {
    ASSERT_TRUE(expected.count(name)) << "unexpected file " << name;
    EXPECT_EQ(read_text_file(tree.output() / name), expected[name]) << name;
  }
}

TEST(Faults, InputReadmeRemovedDuringTheRun) {
  FaultTree tree;
  std::map<std::string, std::string> readmes;
  for (int i = 0; i < 12; ++i) {
    const std::string name = "list" + std::to_string(i);
    readmes[name] = sample_readme(name);
    tree.add_readme(name, readmes[name]);
  }
  std::map<std::string, std::string> expected;
  for (const auto& [name, text] : readmes) expected[name] = tree.expected(text);
  write_removing_tput(tree, tree.input() / "list7" / "README.md");

  const VelmarkRun run = tree.run();
  const ParsedReports parsed = parse_reports(run.err);
  EXPECT_EQ(parsed.stray, "") << run.err;
  EXPECT_EQ(run.status, parsed.reports.empty() ? 0 : 1);
  // Whether list7 was found and read before it went depends on timing: it is
  // converted whole, reported as missing, or never seen; never written in part.
  ASSERT_LE(parsed.reports.size(), 1u) << run.err;
  if (!parsed.reports.empty()) {
    EXPECT_THAT(parsed.reports[0].message, StartsWith(UNEXPECTED + "Os { code: 2, kind: NotFound"));
    EXPECT_FALSE(fs::exists(tree.output() / "list7"));
  }
  std::vector<std::string> names = list_names(tree.output());
  if (!fs::exists(tree.output() / "list7")) {
    names.push_back("list7");
    std::sort(names.begin(), names.end());
  }
  std::vector<std::string> all;
  for (const auto& [name, text] : expected) all.push_back(name);
  EXPECT_EQ(names, all);
  for (const std::string& name : list_names(tree.output())) {
    EXPECT_EQ(read_text_file(tree.output() / name), expected[name]) << name;
  }
}

// Runs the binary as an unprivileged user: as root, as "nobody"; as anyone else,
// directly.
VelmarkRun run_unprivileged(const FaultTree& tree, std::vector<std::string> args = {"in", "-o", "out"}) {
  std::vector<std::string> argv;
  if (::geteuid() == 0) argv = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  argv.push_back(VELMARK_BINARY);
  argv.insert(argv.end(), args.begin(), args.end());
  test_terminal::ChildSetup setup = test_terminal::detached(test_terminal::path_with_prefix(tree.tools()));
  setup.working_dir = tree.root();
  setup.environment = {{"VELMARK_BACKTRACE", std::nullopt}};
  const test_terminal::ChildResult child = test_terminal::run_command(setup, argv);
  return VelmarkRun{child.exit_status, child.timed_out, child.output, child.error_output};
}

// Why the binary cannot be run as an unprivileged user here, or nothing.
std::optional<std::string> unprivileged_run_impossible(const FaultTree& tree) {
  if (::geteuid() == 0) {
    if (::access("/usr/bin/setpriv", X_OK) != 0) return "setpriv is not installed";
    if (::getpwnam("nobody") == nullptr) return "there is no user nobody";
  }
  // The binary may live below a directory the user cannot enter.
  const VelmarkRun probe = run_unprivileged(tree, {"--version"});
  if (probe.status != 0 || probe.out != "velmark " VELMARK_VERSION_STRING "\n") {
    return "the binary does not start as user nobody (status " + std::to_string(probe.status) +
           "): " + probe.err;
  }
  return std::nullopt;
}

#define SKIP_UNLESS_UNPRIVILEGED_RUNS(tree)                   \
  do {                                                        \
    if (const auto why = unprivileged_run_impossible(tree)) { \
      GTEST_SKIP() << "needs an unprivileged user: " << *why; \
    }                                                         \
  } while (false)

TEST(Faults, UnreadableReadmeAsUnprivilegedUser) {
  FaultTree tree;
  add_good_readmes(tree);
  tree.add_readme("secret", sample_readme("Secret"));
  tree.add_readme("locked", sample_readme("Locked"));
  fs::create_directories(tree.output());
  open_up(tree);
  SKIP_UNLESS_UNPRIVILEGED_RUNS(tree);
  fs::permissions(tree.input() / "secret" / "README.md", fs::perms::none);
  // A directory the walk cannot list is reported, and the walk goes on.
  fs::permissions(tree.input() / "locked", fs::perms::none);

  const VelmarkRun run = run_unprivileged(tree);
  // The input directory itself cannot be read: nothing is created.
  const VelmarkRun locked_input = run_unprivileged(tree, {"in/locked", "-o", "out2"});
  fs::permissions(tree.input() / "locked", fs::perms::owner_all);  // so that the tree can be removed

  EXPECT_EQ(run.status, 1);
  const ParsedReports parsed = parse_reports(run.err);
  EXPECT_EQ(parsed.stray, "") << run.err;
  ASSERT_EQ(parsed.reports.size(), 2u) << run.err;
  std::map<std::string, Report> by_thread;
  for (const Report& report : parsed.reports) by_thread[report.thread] = report;
  const std::string denied = "Os { code: 13, kind: PermissionDenied, message: \"Permission denied\" }";
  EXPECT_EQ(by_thread["main"].message, "Could not list directory: " + denied);
  EXPECT_EQ(by_thread["main"].subject, "Path: in/locked");
  EXPECT_EQ(by_thread[WORKER].message, UNEXPECTED + denied);
  EXPECT_EQ(by_thread[WORKER].subject, "README: in/secret/README.md");
  expect_good_outputs(tree);

  EXPECT_EQ(locked_input.status, 101);
  const ParsedReports fatal = parse_reports(locked_input.err);
  ASSERT_EQ(fatal.reports.size(), 1u) << locked_input.err;
  EXPECT_EQ(fatal.reports[0].thread, "main");
  EXPECT_EQ(fatal.reports[0].message, "Could not read input directory: " + denied);
  EXPECT_EQ(fatal.reports[0].subject, "Path: in/locked");
  EXPECT_FALSE(fs::exists(tree.root() / "out2"));
}

TEST(Faults, UnwritableOutputDirectoryAsUnprivilegedUser) {
  FaultTree tree;
  add_good_readmes(tree);
  fs::create_directories(tree.output());
  write_text_file(tree.output() / "alpha", "kept\n");
  open_up(tree);
  SKIP_UNLESS_UNPRIVILEGED_RUNS(tree);
  fs::permissions(tree.output(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);

  const VelmarkRun run = run_unprivileged(tree);
  EXPECT_EQ(run.status, 1);
  const ParsedReports parsed = parse_reports(run.err);
  EXPECT_EQ(parsed.stray, "") << run.err;
  ASSERT_EQ(parsed.reports.size(), 2u) << run.err;
  for (const Report& report : parsed.reports) {
    EXPECT_THAT(report.message, StartsWith(WRITE_FAILED + "Os { code: 13, kind: PermissionDenied"));
  }
  EXPECT_EQ(list_names(tree.output()), (std::vector<std::string>{"alpha"}));
  EXPECT_EQ(read_text_file(tree.output() / "alpha"), "kept\n");
}

TEST(Faults, ReplacedOutputKeepsItsPermissionsAsUnprivilegedUser) {
  FaultTree tree;
  add_good_readmes(tree);
  fs::create_directories(tree.output());
  write_text_file(tree.output() / "alpha", "private\n");
  open_up(tree);
  SKIP_UNLESS_UNPRIVILEGED_RUNS(tree);
  // The user's own earlier output, readable by the user alone.
  fs::permissions(tree.output() / "alpha", fs::perms::owner_read | fs::perms::owner_write);
  if (::geteuid() == 0) {
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_EQ(::chown((tree.output() / "alpha").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);

  const VelmarkRun run = run_unprivileged(tree);
  EXPECT_EQ(run.status, 0) << run.err;
  expect_good_outputs(tree);
  const auto mode_of = [](const fs::path& file) {
    struct stat status {};
    ::stat(file.c_str(), &status);
    return status.st_mode & 0777;
  };
  EXPECT_EQ(mode_of(tree.output() / "alpha"), 0600u);
  EXPECT_EQ(mode_of(tree.output() / "beta"), 0666u & ~mask);
}

}  // namespace
}  // namespace velmark::testing
