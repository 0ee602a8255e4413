// Throughput of the Markdown reader on a large generated list document.
#include <benchmark/benchmark.h>

#include "list_document.h"
#include "markdown/parse.h"

namespace {

void BM_ParseListDocument(benchmark::State& state) {
  const std::string text = velmark::make_list_document(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    // The document is built and destroyed inside the loop, so the time includes freeing it.
    velmark::MdText document = velmark::parse_markdown(text);
    benchmark::DoNotOptimize(document.lines.data());
  }
  // Counts the real length, since the generator can run past the requested size to finish a
  // section.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseListDocument)->Arg(200 << 10)->Arg(8 << 20)->Unit(benchmark::kMillisecond);

// The inline parser alone, line by line, without building a document.
void BM_ParseSpansOfEachLine(benchmark::State& state) {
  const std::string text = velmark::make_list_document(8 << 20);
  for (auto _ : state) {
    std::size_t spans = 0;
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find('\n', start);
      // A last line without a line feed ends where the text does; start then becomes size + 1 and
      // the loop stops. For "ab\ncd" start takes the values 0, 3 and 6.
      if (end == std::string::npos) end = text.size();
      velmark::LineScanner scanner{std::string_view(text).substr(start, end - start)};
      // Summing the counts gives each parse a result that is used.
      spans += velmark::parse_spans(scanner, false).size();
      start = end + 1;
    }
    benchmark::DoNotOptimize(spans);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseSpansOfEachLine)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
