// Memory running out: reports are still written, and only the failing task ends.
// This program replaces operator new so that a thread can refuse allocations.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <new>
#include <string>
#include <vector>

#include "main/batch.h"
#include "main/thread_pool.h"
#include "support/captured_stderr.h"
#include "support/sanitizers.h"
#include "support/velmark_run.h"
#include "system/fatal.h"

namespace {
// While set, every allocation of the thread fails as if memory had run out.
thread_local bool refuse_allocations = false;
}  // namespace

// A sanitizer's runtime defines operator new itself; the tests skip there.
#ifndef VELMARK_SANITIZED
// The replacements below pair malloc with free throughout; the compiler cannot see
// that where it inlines them next to a new-expression.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (refuse_allocations) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
#endif

#ifdef VELMARK_SANITIZED
#define SKIP_UNDER_SANITIZERS() \
  GTEST_SKIP() << "the sanitizer's runtime owns operator new, which this test replaces"
#else
#define SKIP_UNDER_SANITIZERS() static_cast<void>(0)
#endif

namespace velmark {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

using testing::captured_stderr;

TEST(OutOfMemory, ReportsAreWrittenWithoutAllocating) {
  SKIP_UNDER_SANITIZERS();
  ::unsetenv("VELMARK_BACKTRACE");
  prepare_reports();
  // A path longer than the report's buffer, with bytes to escape.
  const std::string path = "in/" + std::string(5000, 'x') + "\x1b/README.md";
  const std::string err = captured_stderr([&] {
    const ReportsAboutReadme about(path);
    refuse_allocations = true;
    report_out_of_memory(SourceLocation::current());
    report_fatal("Error writing file!", "Os { code: 28 }", SourceLocation::current());
    refuse_allocations = false;
  });
  const std::string heading = "thread 'main' failed at tests/main/out_of_memory_test\\.cpp:[0-9]+:[0-9]+:\n";
  const std::string readme = "README: in/x{5000}\\\\x1b/README\\.md\n";
  EXPECT_THAT(err, MatchesRegex(heading +
                                "unexpected error result: Error \\{ kind: OutOfMemory, message: "
                                "\"memory allocation failed\" \\}\n" +
                                readme + "(note: .*\n)?" + heading +
                                "Error writing file!: Os \\{ code: 28 \\}\n" + readme));

  // With backtraces on, the backtrace is written without allocating too.
  ::setenv("VELMARK_BACKTRACE", "1", 1);
  const std::string traced = captured_stderr([&] {
    refuse_allocations = true;
    report_out_of_memory(SourceLocation::current());
    refuse_allocations = false;
  });
  ::unsetenv("VELMARK_BACKTRACE");
  EXPECT_THAT(traced, HasSubstr("stack backtrace:\n"));
  EXPECT_GT(std::count(traced.begin(), traced.end(), '\n'), 4);
}

TEST(OutOfMemory, TaskThatRunsOutEndsAloneWithItsReport) {
  SKIP_UNDER_SANITIZERS();
  ::unsetenv("VELMARK_BACKTRACE");
  std::string err = captured_stderr([] {
    auto pool = ThreadPool::start(2);
    ASSERT_EQ(pool->worker_count(), 2u);
    auto starving = pool->submit([] {
      refuse_allocations = true;
      struct Reset {
        ~Reset() { refuse_allocations = false; }
      } reset;
      std::vector<char> big(1 << 20);
    });
    auto fed = pool->submit([] { std::vector<char> small(1 << 10); });
    EXPECT_EQ(starving.get(), TaskOutcome::Failed);
    EXPECT_EQ(fed.get(), TaskOutcome::Succeeded);
    // The worker goes on with later tasks.
    EXPECT_EQ(pool->submit([] { std::string text(100, 'x'); }).get(), TaskOutcome::Succeeded);
    pool->shut_down();
  });
  EXPECT_THAT(err,
              MatchesRegex("thread 'velmark-worker' failed at src/main/thread_pool\\.cpp:[0-9]+:[0-9]+:\n"
                           "unexpected error result: Error \\{ kind: OutOfMemory, message: \"memory "
                           "allocation failed\" \\}\n(note: .*\n)?"));
}

TEST(OutOfMemory, OnTheMainThreadEndsTheRunWithStatus101) {
  SKIP_UNDER_SANITIZERS();
  ::unsetenv("VELMARK_BACKTRACE");
  std::string program = "velmark";
  std::string input = "in";
  char* argv[] = {program.data(), input.data(), nullptr};
  int status = 0;
  const std::string err = captured_stderr([&] {
    refuse_allocations = true;
    status = run_batch(2, argv);
    refuse_allocations = false;
  });
  EXPECT_EQ(status, 101);
  EXPECT_THAT(err, MatchesRegex("thread 'main' failed at src/main/batch\\.cpp:[0-9]+:[0-9]+:\n"
                                "unexpected error result: Error \\{ kind: OutOfMemory, message: \"memory "
                                "allocation failed\" \\}\n(note: .*\n)?"));
}

}  // namespace
}  // namespace velmark
