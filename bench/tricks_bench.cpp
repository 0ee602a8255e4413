// The speed tricks of the hot code, each beside what it replaced, on a list
// document of 4 MiB, so that each shows it still pays:
//
//   FindSpecial/Blocks        the inline parser's skip to its next marker byte,
//                             sixteen bytes at a time
//   FindSpecial/ByteTable     the same skip a byte at a time through a table
//   RenderControls/None       a render of a document without terminal controls or
//                             tabs: decided once for the document
//   RenderControls/Possible   the same document with one tab at its end: every
//                             piece is looked at before it is copied
//   Simplify/Lines            the README simplification a line at a time, as the
//                             renderer reads it
//   LoneBars/Skipped          the layout of 4 MiB of lines of a lone "|", each run
//                             skipped in the source and passed on without reading
//                             a line
//   LoneBars/ReadEach         the same lines with two blanks after the bar, which
//                             are read, classified and held one at a time
//   Table/Held                the layout of a table of about 60,000 short rows,
//                             every line parsed and measured once and held in lists
//                             all its lines share
//   Table/ReadAgain           the same table held not at all: every line parsed and
//                             measured again for the layout
//   ListMarker/Spaces         a table cell's list marker found by counting its
//                             leading spaces, on the cells of a table
//   ListMarker/Prefixes       the same by trying the four bullet prefixes in turn
//
// "bytes_per_second" counts input bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layout/stream_layout.h"
#include "list_document.h"
#include "markdown/line_markers.h"
#include "markdown/simplify.h"
#include "text/byte_blocks.h"
#include "velmark/velmark.h"

namespace velmark {
namespace {

constexpr std::size_t DOCUMENT_BYTES = 4 << 20;

const std::string& document() {
  static const std::string text = make_list_document(DOCUMENT_BYTES);
  return text;
}

void count_bytes(benchmark::State& state, std::size_t bytes) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

// Counts the marker bytes of the text with `find`, which gives the next one at or
// after a position.
template <typename Find>
void find_special(benchmark::State& state, Find find) {
  const std::string_view text = document();
  for (auto _ : state) {
    std::size_t found = 0;
    for (std::size_t pos = find(text, 0); pos < text.size(); pos = find(text, pos + 1)) ++found;
    benchmark::DoNotOptimize(found);
  }
  count_bytes(state, text.size());
}

void FindSpecialBlocks(benchmark::State& state) {
  find_special(state, [](std::string_view text, std::size_t pos) {
    return bytes::find_first_of<'*', '~', '`', '\\', '|'>(text, pos);
  });
}
BENCHMARK(FindSpecialBlocks)->Name("FindSpecial/Blocks");

void FindSpecialByteTable(benchmark::State& state) {
  static constexpr std::array<bool, 256> SPECIAL = [] {
    std::array<bool, 256> table{};
    for (const unsigned char c : std::string_view("*~`\\|")) table[c] = true;
    return table;
  }();
  find_special(state, [](std::string_view text, std::size_t pos) {
    while (pos < text.size() && !SPECIAL[static_cast<unsigned char>(text[pos])]) ++pos;
    return pos;
  });
}
BENCHMARK(FindSpecialByteTable)->Name("FindSpecial/ByteTable");

// Renders into a sink that only counts, so that growing an output string does not
// decide the time.
void render(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    std::size_t written = 0;
    auto count = [&written](std::string_view bytes) noexcept {
      written += bytes.size();
      return true;
    };
    benchmark::DoNotOptimize(render_to_sink(text, {.width = 100}, make_sink(count)));
    benchmark::DoNotOptimize(written);
  }
  count_bytes(state, text.size());
}

void RenderControlsNone(benchmark::State& state) { render(state, document()); }
BENCHMARK(RenderControlsNone)->Name("RenderControls/None")->Unit(benchmark::kMillisecond);

void RenderControlsPossible(benchmark::State& state) { render(state, document() + "\t\n"); }
BENCHMARK(RenderControlsPossible)->Name("RenderControls/Possible")->Unit(benchmark::kMillisecond);

void SimplifyLines(benchmark::State& state) {
  // Link brackets back in, as a README has them before the rewrite.
  std::string text = document();
  for (std::size_t pos = 0; (pos = text.find("**", pos)) != std::string::npos; pos += 2)
    text.replace(pos, 2, "[]");
  for (auto _ : state) {
    SimplifiedLines lines(text);
    std::string_view line;
    std::size_t total = 0;
    while (lines.next(line)) total += line.size();
    benchmark::DoNotOptimize(total);
  }
  count_bytes(state, text.size());
}
BENCHMARK(SimplifyLines)->Name("Simplify/Lines")->Unit(benchmark::kMillisecond);

// Lays out `text` at 100 columns into a sink that drops each line, holding blocks up
// to `hold_limit`.
class DroppedLines final : public LaidOutLineSink {
 public:
  bool take(const LaidOutLine& line) override {
    benchmark::DoNotOptimize(&line);
    return true;
  }
};

void lay_out(benchmark::State& state, const std::string& text, std::size_t hold_limit) {
  for (auto _ : state) {
    SimplifiedLines lines(text);
    DroppedLines sink;
    benchmark::DoNotOptimize(lay_out_lines(lines, 100, sink, hold_limit));
  }
  count_bytes(state, text.size());
}

std::string repeated(std::string_view line, std::size_t bytes) {
  std::string text;
  text.reserve(bytes + line.size());
  while (text.size() < bytes) text += line;
  return text;
}

void LoneBarsSkipped(benchmark::State& state) {
  static const std::string text = repeated("|\n", DOCUMENT_BYTES);
  lay_out(state, text, BLOCK_HOLD_LIMIT);
}
BENCHMARK(LoneBarsSkipped)->Name("LoneBars/Skipped")->Unit(benchmark::kMillisecond);

void LoneBarsReadEach(benchmark::State& state) {
  static const std::string text = repeated("|  \n", DOCUMENT_BYTES);
  lay_out(state, text, BLOCK_HOLD_LIMIT);
}
BENCHMARK(LoneBarsReadEach)->Name("LoneBars/ReadEach")->Unit(benchmark::kMillisecond);

const std::string& short_rows_table() {
  static const std::string text = "| name | what |\n|---|:-:|\n" + repeated("| a | b c |\n", 700 << 10);
  return text;
}

void TableHeld(benchmark::State& state) { lay_out(state, short_rows_table(), BLOCK_HOLD_LIMIT * 64); }
BENCHMARK(TableHeld)->Name("Table/Held")->Unit(benchmark::kMillisecond);

void TableReadAgain(benchmark::State& state) { lay_out(state, short_rows_table(), 0); }
BENCHMARK(TableReadAgain)->Name("Table/ReadAgain")->Unit(benchmark::kMillisecond);

// The texts of table cells, as cell_kind sees them: most begin with a letter.
const std::vector<std::string_view>& cell_texts() {
  static const std::vector<std::string_view> cells = [] {
    std::vector<std::string_view> texts;
    const std::string_view text = document();
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t end = std::min(text.find_first_of(" \n", pos + 1), text.size());
      texts.push_back(text.substr(pos + 1, end - pos - 1));
      pos = end;
    }
    return texts;
  }();
  return cells;
}

template <typename Depth>
void list_marker(benchmark::State& state, Depth depth) {
  const std::vector<std::string_view>& cells = cell_texts();
  for (auto _ : state) {
    std::size_t items = 0;
    for (const std::string_view cell : cells) items += depth(cell).has_value();
    benchmark::DoNotOptimize(items);
  }
  count_bytes(state, document().size());
}

void ListMarkerSpaces(benchmark::State& state) { list_marker(state, list_item_depth); }
BENCHMARK(ListMarkerSpaces)->Name("ListMarker/Spaces");

void ListMarkerPrefixes(benchmark::State& state) {
  list_marker(state, [](std::string_view text) -> std::optional<std::uint8_t> {
    constexpr std::string_view BULLETS[] = {"* ", " * ", "  * ", "   * "};
    for (std::uint8_t depth = 0; depth < 4; ++depth) {
      if (text.starts_with(BULLETS[depth])) return depth;
    }
    return std::nullopt;
  });
}
BENCHMARK(ListMarkerPrefixes)->Name("ListMarker/Prefixes");

}  // namespace
}  // namespace velmark

BENCHMARK_MAIN();
