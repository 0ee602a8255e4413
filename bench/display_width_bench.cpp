// Throughput of display_width on the kinds of text READMEs hold.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "layout/display_width.h"

namespace {

// About 64 KiB made of copies of `piece`.
std::string repeated(std::string_view piece) {
  // Copies are whole, so no UTF-8 sequence is cut, and the size overshoots by less than one piece:
  // the 71-byte ASCII piece gives 924 copies, 65604 bytes. An empty piece would never end the
  // loop.
  std::string text;
  while (text.size() < 64 * 1024) text += piece;
  return text;
}

void measure(benchmark::State& state, std::string_view piece) {
  const std::string text = repeated(piece);
  for (auto _ : state) {
    // The width is used nowhere else; without this the compiler could drop the call being timed.
    benchmark::DoNotOptimize(velmark::display_width(text));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}

void BM_DisplayWidthAscii(benchmark::State& state) {
  measure(state, "The quick brown fox jumps over the lazy dog; see `README.md` for more. ");
}

void BM_DisplayWidthLatinAndEmoji(benchmark::State& state) {
  measure(state,
          "Caf\u00E9 cr\u00E8me br\u00FBl\u00E9e \U0001F600 na\u00EFve \u2014 \U0001F680 "
          "\U0001F468\u200D\U0001F469 stra\u00DFe e\u0301 ");
}

void BM_DisplayWidthCjk(benchmark::State& state) {
  // 21 characters of three bytes each and a space make 64 bytes, so exactly 1024 copies fill the
  // text.
  measure(state,
          "\u8FD9\u662F\u4E00\u4E2A\u793A\u4F8B\u6587\u672C\u3002\u65E5\u672C\u8A9E\u306E"
          "\u30C6\u30AD\u30B9\u30C8\uFF0C\uD55C\uAD6D\uC5B4 ");
}

}  // namespace

BENCHMARK(BM_DisplayWidthAscii);
BENCHMARK(BM_DisplayWidthLatinAndEmoji);
BENCHMARK(BM_DisplayWidthCjk);
BENCHMARK_MAIN();
