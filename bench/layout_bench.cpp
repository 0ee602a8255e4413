// Throughput of layout on a large list document, the shape most READMEs converted in
// bulk have: headers, long runs of list items with bold names and descriptions (the
// lines wrapping works hardest on), a table now and then.
//
//   LayOutText     parse and layout at a given width, into a sink that drops each line
//   WrapLongLine   wrap_span_line alone on one long paragraph line
//   FixLongTable   parse and layout of a table whose every row wraps
//
// "bytes_per_second" counts source bytes laid out.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "layout/stream_layout.h"
#include "layout/wrap.h"
#include "list_document.h"
#include "markdown/source_lines.h"

namespace velmark {
namespace {

class DroppedLines final : public LaidOutLineSink {
 public:
  bool take(const LaidOutLine& line) override {
    benchmark::DoNotOptimize(&line);
    return true;
  }
};

// Lays `source` out once per iteration.
void lay_out_repeatedly(benchmark::State& state, const std::string& source, std::size_t width) {
  for (auto _ : state) {
    TextLines lines(source);
    DroppedLines sink;
    benchmark::DoNotOptimize(lay_out_lines(lines, width, sink));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * source.size()));
}

void LayOutText(benchmark::State& state) {
  const std::string source = make_list_document(static_cast<std::size_t>(state.range(0)));
  const auto width = static_cast<std::size_t>(state.range(1));
  lay_out_repeatedly(state, source, width);
}
BENCHMARK(LayOutText)
    ->Args({1 << 20, 80})
    ->Args({8 << 20, 80})
    ->Args({1 << 20, 40})
    ->Unit(benchmark::kMillisecond);

void WrapLongLine(benchmark::State& state) {
  std::string text;
  while (text.size() < 1 << 20) text += "lorem ipsum dolor sit amet ";
  const LaidOutSpanLine line = to_laid_out(SpanLine{LineKind::quote(), {{text}}});
  for (auto _ : state) {
    WrapResult pieces = wrap_span_line(line, 80);
    benchmark::DoNotOptimize(&pieces);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(WrapLongLine)->Unit(benchmark::kMillisecond);

void FixLongTable(benchmark::State& state) {
  std::string source = "| Name | Description |\n|---|:--|\n";
  while (source.size() < 1 << 20) source += "| name | a cell long enough to wrap in a narrow column |\n";
  lay_out_repeatedly(state, source, 30);
}
BENCHMARK(FixLongTable)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmark

BENCHMARK_MAIN();
