#include "system/render_width.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "support/descriptor_limit.h"
#include "support/scripted_tput.h"
#include "support/terminal.h"

namespace velmark {
namespace {

using test_terminal::ChildResult;
using test_terminal::ChildSetup;
using test_terminal::FakeTput;
using test_terminal::ScriptedTput;
using test_terminal::TempDir;
using test_terminal::WindowSize;

// current_render_width() as found by a child process set up as `setup`.
std::string render_width_in(const ChildSetup& setup) {
  const ChildResult result =
      test_terminal::run_child(setup, [] { return std::to_string(current_render_width()); });
  EXPECT_FALSE(result.timed_out);
  EXPECT_EQ(result.exit_status, 0) << result.error_output;
  // Whatever "tput" says on standard error stays out of the program's own.
  EXPECT_EQ(result.error_output, "");
  return result.report;
}

ChildSetup detached_with(const TempDir& dir) {
  return test_terminal::detached(test_terminal::path_with_prefix(dir.path()));
}

ChildSetup terminal_with(const TempDir& dir, WindowSize size) {
  return test_terminal::under_terminal(size, test_terminal::path_with_prefix(dir.path()));
}

// Writes a fake "tput" printing `cols` and `lines` that logs its runs; gives the log.
std::filesystem::path write_logging_tput(const TempDir& dir, const std::string& cols,
                                         const std::string& lines) {
  FakeTput fake;
  fake.cols = cols;
  fake.lines = lines;
  fake.log = dir.path() / "runs";
  test_terminal::write_fake_tput(dir.path(), fake);
  return *fake.log;
}

// Doubles the descriptor limit leave_free_descriptors lowered, freeing as many again.
bool raise_descriptor_limit() {
  rlimit more{};
  if (::getrlimit(RLIMIT_NOFILE, &more) != 0) return false;
  more.rlim_cur *= 2;
  return ::setrlimit(RLIMIT_NOFILE, &more) == 0;
}

struct TputCase {
  const char* cols;
  const char* lines;
  const char* width;
  const char* why;
};

constexpr TputCase TPUT_CASES[] = {
    {"80\n", "24\n", "80", "plain numbers"},
    {"70000\n", "24\n", "4464", "wraps modulo 65536"},
    {"65536\n", "24\n", "50", "wraps to 0, which is no number"},
    {"a1:2 0\n", "24\n", "120", "digits among letters, a colon and blanks"},
    {"0\n", "24\n", "50", "zero columns from tput"},
    {"80\n", "", "50", "columns known, but lines print nothing"},
    {"80\n", "lines\n", "50", "lines print no digit"},
    {"", "24\n", "50", "cols print nothing"},
    {"0080", "65537", "80", "leading zeros; lines wrap to 1, still a number"},
};

TEST(RenderWidth, WithoutTerminalComesFromTput) {
  for (const TputCase& c : TPUT_CASES) {
    TempDir dir;
    FakeTput fake;
    fake.cols = c.cols;
    fake.lines = c.lines;
    test_terminal::write_fake_tput(dir.path(), fake);
    EXPECT_EQ(render_width_in(detached_with(dir)), c.width) << c.why;
  }
}

TEST(RenderWidth, WithoutTerminalOrTputFallsBackTo50) {
  TempDir empty;
  EXPECT_EQ(render_width_in(test_terminal::detached(empty.path().string())), "50");
}

TEST(RenderWidth, RunsTputForColsThenLinesEvenWhenColsFails) {
  TempDir dir;
  const auto log = write_logging_tput(dir, "", "24\n");
  EXPECT_EQ(render_width_in(detached_with(dir)), "50");
  EXPECT_EQ(test_terminal::read_text_file(log), "cols\nlines\n");
}

// Large outputs on both streams must not stall the reader; the exit status is ignored.
TEST(RenderWidth, ReadsNoisyFailingTputToTheEnd) {
  TempDir dir;
  FakeTput fake;
  fake.cols = std::string(300000, 'x') + "99\n";
  fake.lines = "24\n";
  fake.error_output = std::string(300000, 'e');
  fake.exit_status = 3;
  test_terminal::write_fake_tput(dir.path(), fake);
  EXPECT_EQ(render_width_in(detached_with(dir)), "99");
}

TEST(RenderWidth, ControllingTerminalWinsOverTput) {
  TempDir dir;
  test_terminal::write_fake_tput(dir.path(), 99, 99);
  EXPECT_EQ(render_width_in(terminal_with(dir, {132, 40})), "132");
}

TEST(RenderWidth, TerminalOfZeroColumnsGivesZero) {
  TempDir dir;
  test_terminal::write_fake_tput(dir.path(), 99, 99);
  EXPECT_EQ(render_width_in(terminal_with(dir, {0, 0})), "0");
}

TEST(RenderWidth, OutputToFileStillGetsTheTerminalWidth) {
  TempDir dir;
  test_terminal::write_fake_tput(dir.path(), 99, 99);
  ChildSetup setup = terminal_with(dir, {101, 30});
  setup.output_file = dir.path() / "out";
  EXPECT_EQ(render_width_in(setup), "101");
}

TEST(RenderWidth, StandardOutputTerminalServesWithoutControllingTerminal) {
  TempDir dir;
  test_terminal::write_fake_tput(dir.path(), 99, 99);
  ChildSetup setup = terminal_with(dir, {77, 30});
  setup.controlling_terminal = false;
  EXPECT_EQ(render_width_in(setup), "77");
}

std::size_t open_descriptors() {
  std::size_t count = 0;
  if (DIR* dir = ::opendir("/proc/self/fd")) {
    while (::readdir(dir) != nullptr) ++count;
    ::closedir(dir);
  }
  return count;
}

// Asked once per document, so a leaked descriptor per query would run a long batch
// out of descriptors.
TEST(RenderWidth, QueriesLeaveNoDescriptorOpen) {
  TempDir dir;
  test_terminal::write_fake_tput(dir.path(), 80, 24);
  const auto count_around_queries = [] {
    const std::size_t before = open_descriptors();
    for (int i = 0; i < 3; ++i) (void)current_render_width();
    return std::to_string(before) + " " + std::to_string(open_descriptors());
  };
  for (const ChildSetup& setup : {detached_with(dir), terminal_with(dir, {90, 20})}) {
    const ChildResult result = test_terminal::run_child(setup, count_around_queries);
    const std::string before = result.report.substr(0, result.report.find(' '));
    EXPECT_EQ(result.report, before + " " + before);
  }
}

// Queries run one after another in a process with no terminal: "tput" runs once,
// and its answer, the fallback included, serves every later query.
TEST(RenderWidth, WithoutTerminalTputRunsOncePerProcess) {
  struct Case {
    const char* cols;
    const char* widths;
  };
  for (const Case& c : {Case{"83\n", "83 83 83 83 "}, Case{"no number\n", "50 50 50 50 "}}) {
    TempDir dir;
    const auto log = write_logging_tput(dir, c.cols, "24\n");
    const ChildResult result = test_terminal::run_child(detached_with(dir), [] {
      std::string widths;
      for (int i = 0; i < 4; ++i) widths += std::to_string(current_render_width()) + " ";
      return widths;
    });
    EXPECT_EQ(result.report, c.widths);
    EXPECT_EQ(test_terminal::read_text_file(log), "cols\nlines\n");
  }
}

// With a terminal every query asks it, so a resize between two documents takes
// effect, and "tput" never runs.
TEST(RenderWidth, TerminalIsAskedForEveryQuery) {
  TempDir dir;
  const auto log = write_logging_tput(dir, "99\n", "99\n");
  const ChildResult result = test_terminal::run_child(terminal_with(dir, {100, 40}), [] {
    const std::string before = std::to_string(current_render_width());
    const winsize resized{40, 120, 0, 0};
    if (::ioctl(STDIN_FILENO, TIOCSWINSZ, &resized) != 0) return std::string("cannot resize");
    return before + " " + std::to_string(current_render_width());
  });
  EXPECT_EQ(result.report, "100 120");
  EXPECT_EQ(test_terminal::read_text_file(log), "");
}

// Queries that start together while "tput" is still running wait for the first
// one's runs and take its answer.
TEST(RenderWidth, ConcurrentFirstQueriesShareOneRun) {
  TempDir dir;
  const ScriptedTput tput = test_terminal::write_scripted_tput(
      dir.path(), "sleep 0.2; case \"$1\" in cols) echo 83 ;; lines) echo 24 ;; esac");
  const ChildResult result = test_terminal::run_child(detached_with(dir), [] {
    std::vector<std::string> widths(8);
    std::latch start(static_cast<std::ptrdiff_t>(widths.size()));
    std::vector<std::thread> threads;
    for (std::string& width : widths) {
      threads.emplace_back([&width, &start] {
        start.arrive_and_wait();
        for (int i = 0; i < 5; ++i) width += std::to_string(current_render_width()) + " ";
      });
    }
    for (std::thread& thread : threads) thread.join();
    std::string all;
    for (const std::string& width : widths) all += width;
    return all;
  });
  std::string expected;
  for (int i = 0; i < 40; ++i) expected += "83 ";
  EXPECT_EQ(result.report, expected);
  EXPECT_EQ(tput.runs(), "cols\nlines\n");
  EXPECT_EQ(result.error_output, "");  // a sanitizer report from the child would land here
}

// A "tput" that has not finished after the timeout is killed with everything it
// started and gives nothing; after that no "tput" starts again in this process, so
// neither the "lines" run nor the next document's query starts one.
TEST(RenderWidth, TputThatDoesNotFinishIsKilledAndNotRunAgain) {
  namespace stuck = test_terminal::stuck_tput;
  for (const char* commands :
       {stuck::SLEEPS_HOLDING_PIPES, stuck::EXITS_LEAVING_CHILD, stuck::CLOSES_OUTPUT_AND_SLEEPS}) {
    SCOPED_TRACE(commands);
    TempDir dir;
    const ScriptedTput tput = test_terminal::write_scripted_tput(dir.path(), commands);
    const ChildResult result = test_terminal::run_child(detached_with(dir), [] {
      const std::string first = std::to_string(current_render_width());
      return first + " " + std::to_string(current_render_width());
    });
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.report, "50 50");
    EXPECT_EQ(tput.runs(), "cols\n");
    EXPECT_FALSE(tput.pids().empty());
    EXPECT_EQ(test_terminal::still_running(tput.pids()), std::vector<pid_t>{});
  }
}

// A query whose "tput" kill_width_queries kills does not pass the fallback off as
// the width; nor does any query after it, and none starts "tput" again.
TEST(RenderWidth, KilledQueriesGiveAnError) {
  TempDir dir;
  const ScriptedTput tput =
      test_terminal::write_scripted_tput(dir.path(), test_terminal::stuck_tput::SLEEPS_HOLDING_PIPES);
  const ChildResult result = test_terminal::run_child(detached_with(dir), [&tput] {
    RenderWidthResult killed;
    std::thread query([&killed] { killed = query_render_width(); });
    while (tput.pids().size() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    kill_width_queries();
    query.join();
    const RenderWidthResult later = query_render_width();
    return std::to_string(killed.query_error) + " " + std::to_string(later.query_error);
  });
  EXPECT_EQ(result.report, std::to_string(EINTR) + " " + std::to_string(EINTR));
  EXPECT_EQ(tput.runs(), "cols\n");
  EXPECT_EQ(test_terminal::still_running(tput.pids()), std::vector<pid_t>{});
}

// An answer kept from "tput" is not given once the process is being ended.
TEST(RenderWidth, KeptAnswerIsNotGivenAfterAnInterrupt) {
  TempDir dir;
  const auto log = write_logging_tput(dir, "83\n", "24\n");
  const ChildResult result = test_terminal::run_child(detached_with(dir), [] {
    const RenderWidthResult kept = query_render_width();
    kill_width_queries();
    const RenderWidthResult later = query_render_width();
    return std::to_string(kept.columns) + " " + std::to_string(later.query_error);
  });
  EXPECT_EQ(result.report, "83 " + std::to_string(EINTR));
  EXPECT_EQ(test_terminal::read_text_file(log), "cols\nlines\n");
}

// Whatever the program ignores, blocks or catches, "tput" starts with every signal
// at its default action and none blocked.
TEST(RenderWidth, TputStartsWithDefaultSignalActions) {
  TempDir dir;
  test_terminal::write_scripted_tput(dir.path(),
                                     "grep -E '^Sig(Blk|Ign)' /proc/self/status > \"$dir/signals\"; echo 80");
  const ChildResult result = test_terminal::run_child(detached_with(dir), [] {
    for (const int signal_number : {SIGPIPE, SIGXFSZ, SIGINT, SIGHUP, SIGQUIT})
      ::signal(signal_number, SIG_IGN);
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signal_number : {SIGTERM, SIGUSR1, SIGALRM, SIGCHLD}) sigaddset(&blocked, signal_number);
    ::sigprocmask(SIG_BLOCK, &blocked, nullptr);
    return std::to_string(read_tput_number("cols").value_or(0));
  });
  EXPECT_EQ(result.report, "80");
  // Signals 1 to 31 and the real-time ones from 34 on; 32 and 33 belong to the C
  // library, which keeps them for itself in a process it starts.
  const std::string signals = test_terminal::read_text_file(dir.path() / "signals");
  const std::uint64_t library_own = (std::uint64_t{1} << 31) | (std::uint64_t{1} << 32);
  for (const char* field : {"SigBlk:\t", "SigIgn:\t"}) {
    const std::size_t at = signals.find(field);
    ASSERT_NE(at, std::string::npos) << signals;
    const std::uint64_t set = std::stoull(signals.substr(at + std::strlen(field), 16), nullptr, 16);
    EXPECT_EQ(set & ~library_own, 0U) << field << signals;
  }
}

// Short of descriptors, "tput" cannot be started; the query then says so instead
// of passing the fallback off as the terminal's width, and gives back every
// descriptor it took.
TEST(RenderWidth, LackOfDescriptorsIsReportedNotHidden) {
  TempDir dir;
  test_terminal::write_fake_tput(dir.path(), 83, 24);
  for (const int free : {0, 1, 2, 3, 4, 5, WIDTH_QUERY_DESCRIPTORS}) {
    const ChildResult result = test_terminal::run_child(detached_with(dir), [free] {
      if (!test_terminal::leave_free_descriptors(free)) return std::string("no limit");
      const RenderWidthResult width = query_render_width();
      const bool all_back = test_terminal::has_free_descriptors(free);
      return std::to_string(width.query_error) + " " + std::to_string(width.columns) +
             (all_back ? "" : " leaked");
    });
    const std::string lacking = std::to_string(EMFILE) + " 50";
    if (free < 4) {  // not even the two pipes
      EXPECT_EQ(result.report, lacking) << free;
    } else if (free == WIDTH_QUERY_DESCRIPTORS) {
      EXPECT_EQ(result.report, "0 83") << free;
    } else {
      EXPECT_TRUE(result.report == lacking || result.report == "0 83") << free << ": " << result.report;
    }
  }
}

// A query that cannot start "tput" for lack of descriptors fails alone: its error
// is not kept, and the next query, with descriptors to spare, runs "tput".
TEST(RenderWidth, QueryErrorIsNotKept) {
  TempDir dir;
  const auto log = write_logging_tput(dir, "83\n", "24\n");
  const ChildResult result = test_terminal::run_child(detached_with(dir), [] {
    if (!test_terminal::leave_free_descriptors(0)) return std::string("no limit");
    std::string report;
    const auto query = [&report] {
      const RenderWidthResult width = query_render_width();
      report += std::to_string(width.query_error) + " " + std::to_string(width.columns) + ", ";
    };
    query();
    if (!raise_descriptor_limit()) return std::string("cannot raise the limit");
    query();
    query();
    return report;
  });
  EXPECT_EQ(result.report, std::to_string(EMFILE) + " 50, 0 83, 0 83, ");
  EXPECT_EQ(test_terminal::read_text_file(log), "cols\nlines\n");
}

// Short of descriptors for "/dev/tty", a run with a terminal says so, and keeps
// nothing: the next query asks the terminal again.
TEST(RenderWidth, TerminalShortOfDescriptorsIsAQueryError) {
  TempDir dir;
  const auto log = write_logging_tput(dir, "99\n", "99\n");
  ChildSetup setup = terminal_with(dir, {101, 30});
  setup.output_file = dir.path() / "out";
  const ChildResult result = test_terminal::run_child(setup, [] {
    if (!test_terminal::leave_free_descriptors(0)) return std::string("no limit");
    const RenderWidthResult short_of_descriptors = query_render_width();
    if (!raise_descriptor_limit()) return std::string("cannot raise the limit");
    const RenderWidthResult later = query_render_width();
    return std::to_string(short_of_descriptors.query_error) + " " + std::to_string(later.query_error) + " " +
           std::to_string(later.columns);
  });
  EXPECT_EQ(result.report, std::to_string(EMFILE) + " 0 101");
  EXPECT_EQ(test_terminal::read_text_file(log), "");
}

TEST(ReadTputNumber, GivesNothingWhenTputCannotStart) {
  TempDir empty;
  const ChildResult result = test_terminal::run_child(test_terminal::detached(empty.path().string()), [] {
    return read_tput_number("cols").has_value() ? std::string("number") : std::string("nothing");
  });
  EXPECT_EQ(result.report, "nothing");
}

}  // namespace
}  // namespace velmark
