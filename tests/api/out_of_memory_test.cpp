// Memory running out at any allocation of a render gives OutOfMemory: no exception
// reaches the caller, nothing leaks, and the call can be made again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "velmark/velmark.h"

namespace {

// Allocations left before operator new fails; negative for never.
long allocations_left = -1;

}  // namespace

// The replacement below takes its memory from malloc, which the compiler cannot see
// through when it inlines a delete.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void* operator new(std::size_t size) {
  if (allocations_left == 0) throw std::bad_alloc();
  if (allocations_left > 0) --allocations_left;
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace velmark {
namespace {

TEST(OutOfMemory, EveryFailingAllocationGivesTheErrorValue) {
  const std::string markdown =
      "# Title\n\n- [one](https://example.org) <b>x</b>\n> quote\n\n| a | b |\n|---|--:|\n| 1 | 22 |\n\n"
      "```\ncode\n```\n---\nA paragraph long enough to be wrapped at twenty columns.\n";
  const RenderOptions options{.width = 20, .simplify_readme = true};
  const std::string expected = render_to_string(markdown, options).text;
  ASSERT_FALSE(expected.empty());

  int failures = 0;
  for (long fail_at = 0;; ++fail_at) {
    allocations_left = fail_at;
    RenderedText rendered = render_to_string(markdown, options);
    allocations_left = -1;
    std::string sunk;
    auto append = [&](std::string_view bytes) noexcept {
      sunk.append(bytes);  // reserved below, so the sink itself never allocates
      return true;
    };
    sunk.reserve(expected.size());
    allocations_left = fail_at;
    const RenderError sink_error = render_to_sink(markdown, options, make_sink(append));
    allocations_left = -1;

    if (rendered.ok() && sink_error == RenderError::None) {
      EXPECT_EQ(rendered.text, expected);
      EXPECT_EQ(sunk, expected);
      break;
    }
    ++failures;
    if (!rendered.ok()) {
      EXPECT_EQ(rendered.error, RenderError::OutOfMemory) << "allocation " << fail_at;
      EXPECT_TRUE(rendered.text.empty());
    }
    if (sink_error != RenderError::None) {
      EXPECT_EQ(sink_error, RenderError::OutOfMemory) << "allocation " << fail_at;
    }
  }
  EXPECT_GT(failures, 10);
  EXPECT_EQ(render_to_string(markdown, options).text, expected);
}

}  // namespace
}  // namespace velmark
