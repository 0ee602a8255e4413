// The speed tricks of the hot code, each beside what it replaced, on a list
// document of 4 MiB, so that each shows it still pays:
//
//   FindSpecial/Blocks        the inline parser's skip to its next marker byte,
//                             sixteen bytes at a time
//   FindSpecial/ByteTable     the same skip a byte at a time through a table
//   FindSpecial/EachLine      the block skip over each line as a text of its own,
//                             its last bytes tested in the block that ends it
//   FindSpecial/EachLineTail  the same with the bytes after the last whole block
//                             tested one at a time
//   RenderControls/None       a render of a document without terminal controls or
//                             tabs: decided once for the document
//   RenderControls/Possible   the same document with one tab at its end: every
//                             piece is looked at before it is copied
//   Simplify/Lines            the README simplification a line at a time, as the
//                             renderer reads it: a line is cut and looked at in
//                             block scans, left in the text unless rewritten, and
//                             rewritten from its first bracket in block copies
//   Simplify/CopyEachRun      the same lines cut by memchr, looked at again for a
//                             "<" or bracket, and rewritten a memcpy per run
//   SkipEmpty/Blocks          the run of empty lines of an 8 MiB document of
//                             nothing else, passed a block at a time
//   SkipEmpty/Bytes           the same a byte at a time
//   Utf8Check/FourBlocks      the UTF-8 check of a whole README: ASCII passed 64
//                             bytes at a time, other characters by their lead byte
//   Utf8Check/Decode          the same check sixteen bytes of ASCII at a time
//                             (eight near the end), every other character decoded
//
// "bytes_per_second" counts input bytes.
#include <benchmark/benchmark.h>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "list_document.h"
#include "markdown/simplify.h"
#include "markdown/source_lines.h"
#include "text/byte_blocks.h"
#include "text/bytes.h"
#include "text/utf8.h"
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

// Counts the marker bytes of each line of the text with `find`, each line a text of
// its own as the inline parser sees it.
template <typename Find>
void find_special_in_lines(benchmark::State& state, Find find) {
  const std::string_view text = document();
  for (auto _ : state) {
    std::size_t found = 0;
    for (std::size_t start = 0; start < text.size();) {
      std::size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      const std::string_view line = text.substr(start, end - start);
      for (std::size_t pos = find(line, 0); pos < line.size(); pos = find(line, pos + 1)) ++found;
      start = end + 1;
    }
    benchmark::DoNotOptimize(found);
  }
  count_bytes(state, text.size());
}

void FindSpecialEachLine(benchmark::State& state) {
  find_special_in_lines(state, [](std::string_view text, std::size_t pos) {
    return bytes::find_first_of<'*', '~', '`', '\\', '|'>(text, pos);
  });
}
BENCHMARK(FindSpecialEachLine)->Name("FindSpecial/EachLine");

void FindSpecialEachLineTail(benchmark::State& state) {
  find_special_in_lines(state, [](std::string_view text, std::size_t pos) {
    for (; text.size() - pos >= bytes::BLOCK_SIZE; pos += bytes::BLOCK_SIZE) {
      if (const unsigned mask = bytes::block_matches<'*', '~', '`', '\\', '|'>(text.data() + pos);
          mask != 0) {
        return pos + static_cast<std::size_t>(std::countr_zero(mask));
      }
    }
    for (; pos < text.size(); ++pos) {
      const char c = text[pos];
      if (c == '*' || c == '~' || c == '`' || c == '\\' || c == '|') return pos;
    }
    return pos;
  });
}
BENCHMARK(FindSpecialEachLineTail)->Name("FindSpecial/EachLineTail");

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

// The list document with its link brackets back in, as a README has them before
// the rewrite.
std::string bracketed_document() {
  std::string text = document();
  for (std::size_t pos = 0; (pos = text.find("**", pos)) != std::string::npos; pos += 2)
    text.replace(pos, 2, "[]");
  return text;
}

void SimplifyLines(benchmark::State& state) {
  const std::string text = bracketed_document();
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

// The simplification as it was before the block scans and copies, fences left out:
// the bench text holds none.
class RunCopyingSimplifier {
 public:
  std::string_view simplify(std::string_view line) {
    if (bytes::find_first_of<'<', '[', ']'>(line, 0) == line.size()) return line;
    if (3 * line.size() + 1 > buffer_.size()) buffer_.resize(3 * line.size() + 1);
    const std::size_t open = line.find('<');
    const std::size_t close = open == std::string_view::npos ? open : line.rfind('>');
    char* to = buffer_.data();
    if (close == std::string_view::npos || close < open) {
      to = write(to, line);
    } else {
      to = write(write(to, line.substr(0, open)), line.substr(close + 1));
    }
    return {buffer_.data(), static_cast<std::size_t>(to - buffer_.data())};
  }

 private:
  static char* write(char* to, std::string_view text) {
    for (std::size_t start = 0;;) {
      const std::size_t bracket = bytes::find_first_of<'[', ']'>(text, start);
      std::memcpy(to, text.data() + start, bracket - start);
      to += bracket - start;
      if (bracket == text.size()) return to;
      std::memcpy(to, "**  ", 4);
      to += text[bracket] == '[' ? 2 : 3;
      start = bracket + 1;
    }
  }
  std::string buffer_;
};

void SimplifyCopyEachRun(benchmark::State& state) {
  const std::string text = bracketed_document();
  for (auto _ : state) {
    RunCopyingSimplifier simplifier;
    std::size_t total = 0;
    for (std::size_t start = 0; start < text.size();) {
      const void* lf = std::memchr(text.data() + start, '\n', text.size() - start);
      const std::size_t end =
          lf == nullptr ? text.size() : static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
      total += simplifier.simplify(std::string_view(text).substr(start, end - start)).size();
      start = end + 1;
    }
    benchmark::DoNotOptimize(total);
  }
  count_bytes(state, text.size());
}
BENCHMARK(SimplifyCopyEachRun)->Name("Simplify/CopyEachRun")->Unit(benchmark::kMillisecond);

const std::string& empty_lines() {
  static const std::string text(8 << 20, '\n');
  return text;
}

void SkipEmptyBlocks(benchmark::State& state) {
  for (auto _ : state) {
    TextLines lines(empty_lines());
    benchmark::DoNotOptimize(lines.skip_empty_lines());
  }
  count_bytes(state, empty_lines().size());
}
BENCHMARK(SkipEmptyBlocks)->Name("SkipEmpty/Blocks");

void SkipEmptyBytes(benchmark::State& state) {
  const std::string_view text = empty_lines();
  for (auto _ : state) {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == '\n') ++pos;
    benchmark::DoNotOptimize(pos);
  }
  count_bytes(state, text.size());
}
BENCHMARK(SkipEmptyBytes)->Name("SkipEmpty/Bytes");

void Utf8CheckFourBlocks(benchmark::State& state) {
  const std::string_view text = document();
  for (auto _ : state) benchmark::DoNotOptimize(is_well_formed_utf8(text));
  count_bytes(state, text.size());
}
BENCHMARK(Utf8CheckFourBlocks)->Name("Utf8Check/FourBlocks");

void Utf8CheckDecode(benchmark::State& state) {
  const auto well_formed = [](std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      if (text.size() - pos >= bytes::BLOCK_SIZE && bytes::block_non_ascii(text.data() + pos) == 0) {
        pos += bytes::BLOCK_SIZE;
        continue;
      }
      if (text.size() - pos >= bytes::WORD_SIZE &&
          bytes::non_ascii_bits(bytes::load_word(text.data() + pos)) == 0) {
        pos += bytes::WORD_SIZE;
        continue;
      }
      const DecodedChar decoded = decode_utf8(text, pos);
      if (is_invalid(decoded)) return false;
      pos += decoded.length;
    }
    return true;
  };
  const std::string_view text = document();
  for (auto _ : state) benchmark::DoNotOptimize(well_formed(text));
  count_bytes(state, text.size());
}
BENCHMARK(Utf8CheckDecode)->Name("Utf8Check/Decode");

}  // namespace
}  // namespace velmark

BENCHMARK_MAIN();
