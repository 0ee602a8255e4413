// Throughput of the render step on a large list document, the shape most READMEs
// converted in bulk have: headers, long runs of list items with links and inline
// styles, a table now and then.
//
//   Render        the whole step, terminal width query included
//   LayOutWrite   parse, lay out and write at a fixed width of 80 columns
//   Write         the line writer alone over a laid-out document
//
// "bytes_per_second" counts input bytes, "output_bytes_per_second" the bytes written.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "layout/layout.h"
#include "main/render.h"
#include "markdown/parse.h"
#include "output/writer.h"
#include "style/style.h"

#if __has_include("list_document.h")
#include "list_document.h"
#define VELMARK_HAVE_LIST_DOCUMENT 1
#endif

namespace velmark {
namespace {

constexpr std::size_t DOCUMENT_BYTES = 1 << 20;
constexpr std::size_t FIXED_WIDTH = 80;

std::string list_document(std::size_t approx_bytes) {
#ifdef VELMARK_HAVE_LIST_DOCUMENT
  return make_list_document(approx_bytes);
#else
  std::string text = "# A list of things\n\nSome *introduction* with `code` and **bold** words.\n\n";
  for (std::size_t section = 0; text.size() < approx_bytes; ++section) {
    text += "## Section " + std::to_string(section) + "\n\n";
    for (int item = 0; item < 40; ++item) {
      text += "- **name-" + std::to_string(item) +
              "** (https://example.org/some/project/path) - A short description of what the project does, "
              "with *emphasis* and `inline code`.\n";
      if (item % 8 == 7) text += "  - a nested item that adds a ~~little~~ detail\n";
    }
    text += "\n| Name | Stars | Notes |\n|:-----|------:|:-----:|\n";
    for (int row = 0; row < 5; ++row) text += "| row " + std::to_string(row) + " | 1234 | some **notes** |\n";
    text += "\n```\ncode line one\ncode line two is longer\n```\n\n---\n\n";
  }
  return text;
#endif
}

void report(benchmark::State& state, std::size_t input_bytes, std::size_t output_bytes) {
  const auto iterations = static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(input_bytes));
  state.counters["output_bytes_per_second"] =
      benchmark::Counter(iterations * static_cast<double>(output_bytes), benchmark::Counter::kIsRate);
  state.counters["output_bytes"] = static_cast<double>(output_bytes);
}

void Render(benchmark::State& state) {
  const std::string text = list_document(DOCUMENT_BYTES);
  std::size_t output_bytes = 0;
  for (auto _ : state) {
    std::string out = render(text);
    output_bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report(state, text.size(), output_bytes);
}
BENCHMARK(Render)->Unit(benchmark::kMillisecond);

void LayOutWrite(benchmark::State& state) {
  const std::string text = list_document(DOCUMENT_BYTES);
  const StyleSet style_set = program_style_set();
  std::size_t output_bytes = 0;
  for (auto _ : state) {
    std::string out;
    write_laid_out_text(lay_out_text(style_set, parse_markdown(text), FIXED_WIDTH), out);
    output_bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report(state, text.size(), output_bytes);
}
BENCHMARK(LayOutWrite)->Unit(benchmark::kMillisecond);

void Write(benchmark::State& state) {
  const std::string text = list_document(DOCUMENT_BYTES);
  const StyleSet style_set = program_style_set();
  const LaidOutText laid_out = lay_out_text(style_set, parse_markdown(text), FIXED_WIDTH);
  std::size_t output_bytes = 0;
  for (auto _ : state) {
    std::string out;
    write_laid_out_text(laid_out, out);
    output_bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  report(state, text.size(), output_bytes);
}
BENCHMARK(Write)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmark

BENCHMARK_MAIN();
