// Throughput of each stage of the conversion of one document, over a size series
// (1 KiB to 64 MiB, so that a flat time per byte shows each stage is linear), and of
// the whole conversion on hostile inputs next to a list document of the same size.
//
//   Parse/N            the document lines the layout reads, each classified and
//                      parsed, one at a time
//   LayOut/N           parse and layout at 80 columns into a sink that drops each line
//   Write/N            the line writer over the lines of a laid-out document
//   LayOutWrite/N      parse, lay out and write at 80 columns as the conversions do,
//                      a line at a time: render without the width query
//   Render/N           render itself, the width query included
//   RenderWidth        the width query alone; without a terminal it starts "tput"
//                      twice, which is what a detached run pays per document
//   Hostile/<case>     LayOutWrite on a hostile input
//   SameSizeList/<case> the same on a list document of the hostile input's size
//
// "bytes_per_second" counts input bytes in every case.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "layout/stream_layout.h"
#include "list_document.h"
#include "main/render.h"
#include "markdown/parse.h"
#include "markdown/source_lines.h"
#include "output/writer.h"
#include "style/style.h"
#include "system/render_width.h"
#include "velmark/velmark.h"

namespace velmark {
namespace {

constexpr std::size_t WIDTH = 80;

void count_bytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

// The conversion as the program makes it (a line at a time, each block parsed once),
// through the public library into a string. The style set is the program's;
// `style_set` is unused there.
std::string convert(const StyleSet& /*style_set*/, std::string_view text) {
  return render_to_string(text, {.width = WIDTH}).text;
}

// 1 KiB, 16 KiB, 256 KiB, 4 MiB, 64 MiB.
void size_series(benchmark::internal::Benchmark* bench) {
  for (std::int64_t size = 1 << 10; size <= std::int64_t{64} << 20; size *= 16) bench->Arg(size);
  bench->Unit(benchmark::kMicrosecond);
}

void Parse(benchmark::State& state) {
  const std::string text = make_list_document(static_cast<std::size_t>(state.range(0)));
  MdLine line;
  for (auto _ : state) {
    TextLines source(text);
    DocumentLines lines(source);
    while (lines.next(line)) benchmark::DoNotOptimize(&line);
  }
  count_bytes(state, text.size());
}
BENCHMARK(Parse)->Apply(size_series);

// Takes every laid-out line and drops it; with `keep`, keeps a copy of each.
class LineCatcher final : public LaidOutLineSink {
 public:
  explicit LineCatcher(bool keep) : keep_(keep) {}
  bool take(const LaidOutLine& line) override {
    benchmark::DoNotOptimize(&line);
    if (keep_) lines.push_back(line);
    return true;
  }
  std::vector<LaidOutLine> lines;

 private:
  bool keep_;
};

void LayOut(benchmark::State& state) {
  const std::string text = make_list_document(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    TextLines source(text);
    LineCatcher sink(false);
    benchmark::DoNotOptimize(lay_out_lines(source, WIDTH, sink));
  }
  count_bytes(state, text.size());
}
BENCHMARK(LayOut)->Apply(size_series);

void Write(benchmark::State& state) {
  const std::string text = make_list_document(static_cast<std::size_t>(state.range(0)));
  const StyleSet style_set = program_style_set();
  TextLines source(text);
  LineCatcher laid_out(true);
  (void)lay_out_lines(source, WIDTH, laid_out);
  for (auto _ : state) {
    std::string out;
    StringSink sink(out);
    LineWriter writer(style_set, WIDTH, sink);
    for (const LaidOutLine& line : laid_out.lines) (void)writer.take(line);
    writer.flush();
    benchmark::DoNotOptimize(out.data());
  }
  count_bytes(state, text.size());
}
BENCHMARK(Write)->Apply(size_series);

void LayOutWrite(benchmark::State& state) {
  const std::string text = make_list_document(static_cast<std::size_t>(state.range(0)));
  const StyleSet style_set = program_style_set();
  std::size_t output_bytes = 0;
  for (auto _ : state) {
    const std::string out = convert(style_set, text);
    output_bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  count_bytes(state, text.size());
  state.counters["output_per_input"] = static_cast<double>(output_bytes) / static_cast<double>(text.size());
}
BENCHMARK(LayOutWrite)->Apply(size_series);

void Render(benchmark::State& state) {
  const std::string text = make_list_document(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const std::string out = render(text);
    benchmark::DoNotOptimize(out.data());
  }
  count_bytes(state, text.size());
}
BENCHMARK(Render)->Apply(size_series);

void RenderWidth(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(current_render_width());
  const TerminalSizeResult probe = query_terminal_size();
  state.SetLabel(probe.size ? "columns " + std::to_string(probe.size->columns) : "no size found");
}
BENCHMARK(RenderWidth)->Unit(benchmark::kMicrosecond);

// Hostile inputs: each is converted no slower per byte than a list document of its
// size by more than a small factor.
std::string repeated(std::string_view piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

std::string wide_table(std::size_t columns, std::size_t rows) {
  // Appended piece by piece: "|" + a temporary string trips a false -Wrestrict
  // report of g++ 12 in the inlined insert.
  const std::string row_cells = repeated(" **x** y |", columns);
  std::string text = "|";
  text += repeated(" name |", columns);
  text += "\n|";
  text += repeated("---|", columns);
  text += "\n";
  for (std::size_t row = 0; row < rows; ++row) {
    text += '|';
    text += row_cells;
    text += '\n';
  }
  return text;
}

enum class Hostile { Stars, OneWord, Pipes, WideTable, PipeLines, ShortRows, EmptyLines };

std::string hostile_document(Hostile kind) {
  switch (kind) {
    case Hostile::Stars:
      return std::string(10 << 20, '*');
    case Hostile::OneWord:
      return std::string(10 << 20, 'w');
    case Hostile::Pipes:
      return std::string(100'000, '|');
    case Hostile::WideTable:
      return wide_table(10'000, 8);
    case Hostile::PipeLines:
      return repeated("|\n", 500'000);
    case Hostile::ShortRows:
      return repeated("|a|\n", 250'000);
    case Hostile::EmptyLines:
      break;
  }
  return std::string(1'000'000, '\n');
}

void convert_benchmark(benchmark::State& state, const std::string& text) {
  const StyleSet style_set = program_style_set();
  for (auto _ : state) {
    const std::string out = convert(style_set, text);
    benchmark::DoNotOptimize(out.data());
  }
  count_bytes(state, text.size());
}

void register_hostile(const char* name, Hostile kind) {
  const std::string text = hostile_document(kind);
  benchmark::RegisterBenchmark((std::string("Hostile/") + name).c_str(), [text](benchmark::State& state) {
    convert_benchmark(state, text);
  })->Unit(benchmark::kMillisecond);
  const std::size_t size = text.size();
  benchmark::RegisterBenchmark((std::string("SameSizeList/") + name).c_str(), [size](
                                                                                  benchmark::State& state) {
    std::string list = make_list_document(size);
    list.resize(size);  // the generator stops after a whole section
    convert_benchmark(state, list);
  })->Unit(benchmark::kMillisecond);
}

}  // namespace
}  // namespace velmark

int main(int argc, char** argv) {
  using velmark::Hostile;
  velmark::register_hostile("10MiBOfStars", Hostile::Stars);
  velmark::register_hostile("10MiBWord", Hostile::OneWord);
  velmark::register_hostile("LineOf100000Pipes", Hostile::Pipes);
  velmark::register_hostile("TableOf10000Columns", Hostile::WideTable);
  velmark::register_hostile("500000LinesOfOnePipe", Hostile::PipeLines);
  velmark::register_hostile("TableOf250000ShortRows", Hostile::ShortRows);
  velmark::register_hostile("1000000EmptyLines", Hostile::EmptyLines);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
