// Runs started the way users start them under hostile conditions: resource limits
// set in a shell, standard descriptors closed by the shell, signals sent while
// outputs are being written. In every case the run leaves no temporary file and no
// partial output, loses no README without a report, and ends with the right status.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "reliability/fault_helpers.h"
#include "support/sanitizers.h"
#include "system/cpu_count.h"

namespace velmark::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;

TEST(HostileConditions, FileSizeLimitFailsOnlyTheOversizedWrite) {
  FaultTree tree;
  add_good_readmes(tree);
  std::string big = "# Big\n\n";
  while (big.size() < 200 * 1024)
    big += "A line of text that is **long** enough to fill the output quickly.\n";
  tree.add_readme("big", big);
  fs::create_directories(tree.output());
  write_text_file(tree.output() / "big", "previous contents\n");

  // 128 blocks of 512 bytes: room for the small outputs, not for the big one.
  const VelmarkRun run = run_in_shell(tree, "ulimit -f 128; exec \"$VELMARK\" in -o out");
  EXPECT_EQ(run.status, 1);
  expect_one_worker_report(run, WRITE_FAILED + "Os { code: 27, kind: FileTooLarge", "big");
  expect_good_outputs(tree, {"alpha", "beta", "big"});
  EXPECT_EQ(read_text_file(tree.output() / "big"), "previous contents\n");
}

TEST(HostileConditions, ClosedStandardDescriptorsReceiveNoOutput) {
  // Reports written to a closed standard error must not land in an output the run
  // opened in its place. Failures among outputs being written make that likely.
  std::string medium = "# Medium\n\n";
  while (medium.size() < 100 * 1024) medium += "Some *text* here and more words to wrap around.\n";
  std::string expected;
  for (const char* redirections : {"2>&-", ">&- 2>&-", "<&- >&- 2>&-"}) {
    SCOPED_TRACE(redirections);
    FaultTree tree;
    for (int i = 0; i < 30; ++i) {
      tree.add_readme("good" + std::to_string(i), medium);
      tree.add_readme("broken" + std::to_string(i), "\xff not UTF-8\n");
    }
    if (expected.empty()) expected = tree.expected(medium);
    for (int attempt = 0; attempt < 2; ++attempt) {
      const VelmarkRun run = run_in_shell(tree, std::string("exec \"$VELMARK\" in -o out ") + redirections);
      EXPECT_EQ(run.status, 1);
      const std::vector<std::string> names = list_names(tree.output());
      EXPECT_EQ(names.size(), 30u);
      for (const std::string& name : names) EXPECT_EQ(read_text_file(tree.output() / name), expected) << name;
    }
  }
}

TEST(HostileConditions, AddressSpaceLimitFailsOnlyTheDocumentThatRunsOut) {
#ifdef VELMARK_SANITIZED
  GTEST_SKIP() << "the sanitizers reserve terabytes of address space for their shadow memory, so the binary "
                  "cannot start under an address-space limit";
#endif
  FaultTree tree;
  add_good_readmes(tree);
  // A line of twenty million spans, italic and plain by turns: a line is parsed
  // whole, and the records of its spans need far more than the limit.
  std::string hog;
  for (int i = 0; i < 10'000'000; ++i) hog += "*a* ";
  hog += '\n';
  tree.add_readme("hog", hog);
  // Room for the program and a stack per worker, far from what the hog needs.
  const std::size_t limit = (256 + 16 * available_cpus()) << 20;
  const VelmarkRun run =
      run_in_shell(tree, "exec prlimit --as=" + std::to_string(limit) + " \"$VELMARK\" in -o out");
  EXPECT_EQ(run.status, 1);
  expect_one_worker_report(
      run, UNEXPECTED + "Error { kind: OutOfMemory, message: \"memory allocation failed\" }", "hog");
  expect_good_outputs(tree);
}

TEST(HostileConditions, FewDescriptorsLoseNoReadmeWithoutAWord) {
  FaultTree tree;
  // A fake tput that needs no descriptor beyond its own script's: under such limits
  // a shell's redirections fail, where a real tput just runs.
  write_text_file(tree.tools() / "tput",
                  "#!/bin/sh\ncase \"$1\" in cols) echo 72 ;; lines) echo 24 ;; esac\n");
  std::vector<std::string> names;
  for (int i = 0; i < 32; ++i) {
    names.push_back("list" + std::to_string(i));
    tree.add_readme(names.back(), sample_readme("List"));
  }
  std::sort(names.begin(), names.end());
  const std::string expected = tree.expected(sample_readme("List"));

  // Enough for a conversion beside the walk: fewer at a time, but every one written.
  const VelmarkRun enough = run_in_shell(tree, "ulimit -n 12; exec \"$VELMARK\" in -o out");
  EXPECT_EQ(enough.status, 0);
  EXPECT_EQ(enough.err, "");
  EXPECT_EQ(list_names(tree.output()), names);
  for (const std::string& name : list_names(tree.output()))
    EXPECT_EQ(read_text_file(tree.output() / name), expected);

    // Too few even for that: each README is converted or named in a report. With the
    // system's own tput: the fake, a shell script, cannot run with so few descriptors.
#ifdef VELMARK_SANITIZED
  GTEST_SKIP()
      << "the rest needs a run with almost no descriptors, where the sanitizers' runtime, which checks "
         "memory through a pipe of its own, reports errors that are not there";
#endif
  fs::remove_all(tree.output());
  const VelmarkRun starved =
      run_in_shell(tree, "PATH=/usr/bin:/bin; exec prlimit --nofile=6 \"$VELMARK\" in -o out");
  VelmarkRunOptions system_tput = tree.options();
  system_tput.environment = {{"PATH", "/usr/bin:/bin"}};
  const std::string expected_by_system_tput = expected_output(sample_readme("List"), system_tput);
  EXPECT_EQ(starved.status, 1) << starved.err;
  const ParsedReports parsed = parse_reports(starved.err);
  EXPECT_EQ(parsed.stray, "") << starved.err;
  EXPECT_FALSE(parsed.reports.empty());
  std::vector<std::string> accounted = list_names(tree.output());
  for (const Report& report : parsed.reports) {
    // A README that could not be read, or the directory holding it that could not be listed.
    EXPECT_THAT(report.message, ::testing::HasSubstr("Too many open files"));
    const std::string readme = "README: in/";
    const std::string dir = "Path: in/";
    const std::string& prefix = report.subject.rfind(readme, 0) == 0 ? readme : dir;
    ASSERT_EQ(report.subject.rfind(prefix, 0), 0u) << report.subject;
    accounted.push_back(
        report.subject.substr(prefix.size(), report.subject.find('/', prefix.size()) - prefix.size()));
  }
  std::sort(accounted.begin(), accounted.end());
  EXPECT_EQ(accounted, names);
  for (const std::string& name : list_names(tree.output())) {
    EXPECT_EQ(read_text_file(tree.output() / name), expected_by_system_tput);
  }
}

// Runs the binary as user `uid`, which owns no other process, with at most
// `processes` processes and threads for that user: a user's limit as prlimit sets it.
VelmarkRun run_with_process_limit(const FaultTree& tree, uid_t uid, int processes) {
  const std::string id = std::to_string(uid);
  return run_in_shell(tree, "exec prlimit --nproc=" + std::to_string(processes) + " setpriv --reuid=" + id +
                                " --regid=" + id + " --clear-groups \"$VELMARK\" in -o out");
}

// Without a terminal every document takes its width from "tput". When no process
// can be started for it, each document fails with its own report, none is laid out
// at the fallback width, and none keeps the others from asking again; with one
// process to spare, "tput" runs twice for the whole run.
TEST(HostileConditions, ProcessLimitFailsEachDocumentThatCannotStartTput) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the binary as a user that owns no other process";
  if (::access("/usr/bin/setpriv", X_OK) != 0 || ::access("/usr/bin/prlimit", X_OK) != 0) {
    GTEST_SKIP() << "needs setpriv and prlimit";
  }
  FaultTree tree;
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    names.push_back("list" + std::to_string(i));
    tree.add_readme(names.back(), sample_readme("List"));
  }
  std::sort(names.begin(), names.end());
  const std::string expected = tree.expected(sample_readme("List"));
  // Shell built-ins only: a "tput" that started a process of its own would need one
  // more. Each run logs its argument and the thread count of the program.
  write_text_file(
      tree.tools() / "tput",
      "#!/bin/sh\n"
      "while read -r key value; do [ \"$key\" = Threads: ] && threads=$value; done </proc/$PPID/status\n"
      "printf '%s %s\\n' \"$1\" \"$threads\" >>\"$0.runs\"\n"
      "case \"$1\" in cols) echo 72 ;; lines) echo 24 ;; esac\n");
  fs::permissions(tree.tools(), fs::perms::all);
  fs::permissions(tree.tools() / "tput", fs::perms::all);
  const fs::path runs = tree.tools() / "tput.runs";
  // A user id no process has, so that the count of the user's processes is the
  // program's own threads.
  const uid_t uid = 40000 + static_cast<uid_t>(::getpid()) % 20000;

  // The program's threads, from a run with processes to spare.
  const VelmarkRun probe = run_with_process_limit(tree, uid, 1000);
  if (probe.status != 0) GTEST_SKIP() << "the binary does not run as user " << uid << ": " << probe.err;
  std::istringstream first_run(read_text_file(runs));
  std::string capability;
  int threads = 0;
  first_run >> capability >> threads;
  ASSERT_GT(threads, 0) << read_text_file(runs);
  fs::remove_all(tree.output());
  fs::remove(runs);

  // Every thread started, but no process more.
  const VelmarkRun starved = run_with_process_limit(tree, uid, threads);
  EXPECT_EQ(starved.status, 1) << starved.err;
  const ParsedReports parsed = parse_reports(starved.err);
  EXPECT_EQ(parsed.stray, "") << starved.err;
  std::vector<std::string> failed;
  for (const Report& report : parsed.reports) {
    EXPECT_EQ(report.thread, WORKER);
    EXPECT_THAT(report.message, ::testing::StartsWith(UNEXPECTED + "Os { code: 11, kind: WouldBlock"));
    failed.push_back(report.subject);
  }
  std::sort(failed.begin(), failed.end());
  std::vector<std::string> all;
  for (const std::string& name : names) all.push_back("README: in/" + name + "/README.md");
  EXPECT_EQ(failed, all);
  EXPECT_THAT(list_names(tree.output()), IsEmpty());
  EXPECT_EQ(read_text_file(runs), "");

  // One process to spare: "tput" starts once for "cols" and once for "lines".
  fs::remove_all(tree.output());
  const VelmarkRun spared = run_with_process_limit(tree, uid, threads + 1);
  EXPECT_EQ(spared.status, 0) << spared.err;
  EXPECT_EQ(spared.err, "");
  EXPECT_EQ(list_names(tree.output()), names);
  for (const std::string& name : list_names(tree.output())) {
    EXPECT_EQ(read_text_file(tree.output() / name), expected);
  }
  const std::string both = std::to_string(threads);
  EXPECT_EQ(read_text_file(runs), "cols " + both + "\nlines " + both + "\n");
}

TEST(HostileConditions, SignalsEndTheRunLeavingNothingBehind) {
  struct Case {
    int signal_number;
    bool replaces;  // outputs exist already, so they are replaced through a named link
  };
  const std::vector<Case> cases = {
      {SIGHUP, false},    {SIGINT, true},  {SIGQUIT, false}, {SIGTERM, true},
      {SIGALRM, false},   {SIGUSR1, true}, {SIGUSR2, false}, {SIGPROF, true},
      {SIGVTALRM, false}, {SIGXCPU, true}, {SIGKILL, false},
  };
  const std::string big = big_readme();
  std::string expected;
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal_number));
    FaultTree tree;
    add_big_readmes(tree, big, 6);
    if (expected.empty()) expected = tree.expected(big);
    Interrupted run;
    // A loaded machine may let a run write everything before it is seen writing.
    for (int attempt = 0; attempt < 3 && !run.caught_writing; ++attempt) {
      fs::remove_all(tree.output());
      fs::create_directories(tree.output());
      for (int i = 0; i < 6 && c.replaces; ++i)
        write_text_file(tree.output() / ("big" + std::to_string(i)), "old\n");
      run = interrupt_while_writing(tree, "ulimit -c 0; exec \"$VELMARK\" in -o out", c.signal_number);
    }
    ASSERT_TRUE(run.caught_writing) << "the run was not caught writing";
    ASSERT_TRUE(WIFSIGNALED(run.wait_status)) << "exit status " << WEXITSTATUS(run.wait_status);
    EXPECT_EQ(WTERMSIG(run.wait_status), c.signal_number);
    // No report about a file that the run's own clean-up removed.
    EXPECT_EQ(read_text_file(tree.root() / "err"), "");
    expect_whole_or_old(tree, expected);
  }
}

TEST(HostileConditions, CpuTimeLimitEndsTheRunLeavingNothingBehind) {
  // SIGXCPU arrives when the run has used one second of processor time, wherever
  // it is then; enough work that it cannot finish first: 800 MB of README, several
  // seconds of processor time even for a fast build on many cores.
  FaultTree tree;
  const std::string big = big_readme();
  add_big_readmes(tree, big, 400);
  const VelmarkRun run = run_in_shell(tree, "ulimit -c 0; ulimit -S -t 1; exec \"$VELMARK\" in -o out");
  EXPECT_EQ(run.status, 128 + SIGXCPU);
  EXPECT_EQ(run.err, "");
  expect_whole_or_old(tree, tree.expected(big));
}

TEST(HostileConditions, SignalInheritedAsIgnoredStaysIgnored) {
  // As under nohup: the run goes on to its end.
  FaultTree tree;
  const std::string big = big_readme();
  add_big_readmes(tree, big, 3);
  Interrupted run;
  for (int attempt = 0; attempt < 3 && !run.caught_writing; ++attempt) {
    fs::remove_all(tree.output());
    run = interrupt_while_writing(tree, "trap '' HUP; exec \"$VELMARK\" in -o out", SIGHUP);
  }
  ASSERT_TRUE(run.caught_writing);
  ASSERT_TRUE(WIFEXITED(run.wait_status));
  EXPECT_EQ(WEXITSTATUS(run.wait_status), 0);
  EXPECT_EQ(list_names(tree.output()), (std::vector<std::string>{"big0", "big1", "big2"}));
  expect_whole_or_old(tree, tree.expected(big));
}

TEST(HostileConditions, ClonedLinkOutOfTheTreeIsNotRead) {
  // A list whose README.md links to a file elsewhere on the machine, committed as a
  // plain link and cloned: the clone holds the link, not the file.
  FaultTree tree;
  write_text_file(tree.root() / "secret", "# private key\n");
  const fs::path origin = tree.root() / "origin";
  add_good_readmes(tree);
  fs::rename(tree.input(), origin);
  for (const auto& [dir, target] : {std::pair{"absolute", (tree.root() / "secret").string()},
                                    std::pair{"relative", std::string("../../secret")}}) {
    fs::create_directories(origin / dir);
    fs::create_symlink(target, origin / dir / "README.md");
  }
  // Git's own messages go to a file, so that standard error holds the run's alone.
  const std::string clone =
      "{ cd origin && git init -q && git add -A && "
      "git -c user.name=t -c user.email=t@example.org commit -qm list && cd .. && "
      "git clone -q origin in; } 2>git-messages && exec \"$VELMARK\" in -o out";
  const VelmarkRun run = run_in_shell(tree, clone);
  ASSERT_TRUE(fs::is_symlink(tree.input() / "absolute" / "README.md"));
  EXPECT_EQ(run.status, 1);
  const ParsedReports parsed = parse_reports(run.err);
  EXPECT_EQ(parsed.stray, "") << run.err;
  ASSERT_EQ(parsed.reports.size(), 2u) << run.err;
  std::vector<std::string> subjects;
  for (const Report& report : parsed.reports) {
    EXPECT_EQ(report.message, UNEXPECTED +
                                  "Error { kind: InvalidInput, message: \"the README points outside the "
                                  "input directory\" }");
    subjects.push_back(report.subject);
  }
  std::sort(subjects.begin(), subjects.end());
  EXPECT_EQ(subjects,
            (std::vector<std::string>{"README: in/absolute/README.md", "README: in/relative/README.md"}));
  expect_good_outputs(tree);

  // Named as the input itself, the README is what the user asked for.
  const VelmarkRun named = run_in_shell(tree, "exec \"$VELMARK\" in/absolute/README.md -o named");
  EXPECT_EQ(named.status, 0) << named.err;
  EXPECT_EQ(read_text_file(tree.root() / "named" / "absolute"), tree.expected("# private key\n"));
}

TEST(HostileConditions, WithoutProcLinksAreCheckedAndOutputsStillPutInPlaceWhole) {
  // Without /proc (a bare container or chroot) the links are checked by the kernel
  // as they are followed, and outputs go through named temporary files.
#ifdef VELMARK_SANITIZED
  GTEST_SKIP() << "the sanitizers' runtime reads /proc itself and complains without it";
#endif
  FaultTree tree;
  add_good_readmes(tree);
  write_text_file(tree.root() / "secret", "# private key\n");
  fs::create_directories(tree.input() / "leak");
  fs::create_symlink("../../secret", tree.input() / "leak" / "README.md");
  fs::create_directories(tree.output());
  write_text_file(tree.output() / "alpha", "old\n");
  const VelmarkRun probe = run_in_shell(tree, "exec unshare --mount --fork sh -c 'umount -l /proc'");
  if (probe.status != 0)
    GTEST_SKIP() << "cannot unmount /proc in a mount namespace of its own: " << probe.err;

  const VelmarkRun run = run_in_shell(
      tree, "exec unshare --mount --fork sh -c 'umount -l /proc && exec \"$VELMARK\" in -o out'");
  EXPECT_EQ(run.status, 1);
  expect_one_worker_report(
      run,
      UNEXPECTED + "Error { kind: InvalidInput, message: \"the README points outside the input directory\" }",
      "leak");
  expect_good_outputs(tree);
}

}  // namespace
}  // namespace velmark::testing
