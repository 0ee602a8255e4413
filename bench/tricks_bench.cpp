// The speed tricks of the hot code, each beside what it replaced, on a list
// document of 4 MiB, so that each shows it still pays:
//
//   FindSpecial/Blocks        the inline parser's skip to its next marker byte in
//                             a table cell, sixteen bytes at a time
//   FindSpecial/ByteTable     the same skip a byte at a time through a table
//   FindSpecial/EachLine      the block skip over each line as a text of its own,
//                             its last bytes tested in the block that ends it
//   FindSpecial/EachLineTail  the same with the bytes after the last whole block
//                             tested one at a time
//   FindSpecial/ShortTable    the skip in each line of a table of short rows, each
//                             shorter than a block: a byte at a time, each looked
//                             up in a table of the marker bytes
//   FindSpecial/ShortCompares the same with each byte compared with each marker
//   RenderControls/None       a render of a document without terminal controls or
//                             tabs: decided once for the document
//   RenderControls/Possible   the same document with one tab at its end: only the
//                             pieces of that line are looked at before they are
//                             copied, the others' lines were found clean when
//                             measured
//   RenderControls/EveryLine  the same document with a tab on every line: every
//                             piece is looked at, as every piece of the one-tab
//                             document was before lines carried the hint
//   Pieces/CheckedEach        a word or blank piece with its sequences, put with a
//                             look at the room, the sequences and the text for
//                             controls per piece
//   Pieces/RoomPerLine        the same pieces written into room checked once per
//                             line, texts not looked at (the line is clean); a
//                             closing is one 16-byte copy, an opening one of 16
//                             and, when longer, one of the other 32
//   Pieces/ThreeByteShortest  the same with a text of one to three bytes copied as
//                             its first, middle and last byte, the one-byte blank
//                             between words too, which the writer copies as one
//   Pieces/WholeOpenings      the same with every opening one 48-byte copy
//   Pieces/WideClosings       the same with every closing one 48-byte copy, as wide
//                             as an opening's
//   RunPieces/Held            the same pieces as the tokens of runs, each line
//                             of them one run in the plain style: its opening and
//                             closing loaded once a run and stored per token
//   RunPieces/EachLoad        the same tokens with both sequences loaded and their
//                             lengths looked at per token
//   LongTokens/TwoCopies      texts of 33 to 63 bytes of the document, as the long
//                             tokens of runs, each between held sequences: its
//                             text two 32-byte copies that overlap in the middle
//   LongTokens/Exact          the same with each text one copy of its length
//   CellBorders/OneRoom       the piece lines as table rows of four cells, each
//                             cell's closing fill, the border after it and the next
//                             cell's opening fill written into one room checked once
//   CellBorders/BorderInParts the same rows with each border copied as
//                             write_padded copies a sequence, its first 16 bytes
//                             and then, as it is longer, the rest; the writer
//                             copies the whole padded border at once
//   CellBorders/EachPut       the same rows with every border and fill put on its
//                             own, each with its own look at the room
//   LoneSpans/RowRoom         the piece lines as table rows of one-span cells,
//                             each cell's border, span and fill written into room
//                             checked once for eight cells
//   WideFills/FixedCopy       the same cells in a wide column, a fill of 33 to 128
//                             columns after each, its blanks one fixed 128-byte
//                             copy in the cell's room
//   WideFills/Exact           the same with the blanks copied as many as they are
//   WideFills/EachPut         the same with each wide fill put on its own, outside
//                             the cell's room
//   FlagIndex/OneWord         a span's style index from its four flags read as one
//                             word and gathered by one multiplication
//   FlagIndex/EachFlag        the same index from the flags read and shifted one by
//                             one
//   MeasureText/Blocks        the display width of each line of the document,
//                             printable ASCII taken sixteen bytes at a time and the
//                             run before another byte at once
//   MeasureText/Words         the same eight bytes at a time, one byte at a time
//                             after a word that holds another byte
//   Simplify/Lines            the README simplification a line at a time, as the
//                             renderer reads it: a line is cut and looked at in
//                             block scans, left in the text unless rewritten, and
//                             rewritten from its first bracket a block at a time,
//                             each block stored in one copy and its rest again
//                             behind each bracket
//   Simplify/CopyEachRun      the same lines cut by memchr, looked at again for a
//                             "<" or bracket, and rewritten a memcpy per run
//   Simplify/ShortLines       the simplification of a table of short rows: the
//                             block at a line's start, within the text, looked at
//                             once for the line feed and a "<" or bracket before it
//   Simplify/ShortLinesOneLook that first look alone, in a loop of its own
//   Simplify/ShortLinesTwoLooks the same lines, in the same loop, cut at the line
//                             feed one scan finds and scanned again for a "<" or
//                             bracket
//   SkipEmpty/Blocks          the run of empty lines of an 8 MiB document of
//                             nothing else, passed a block at a time
//   SkipEmpty/Bytes           the same a byte at a time
//   Printable/FourBlocks      whether each line of the document is printable ASCII,
//                             as the parser asks of the lines it reads: 64 bytes a
//                             step, one add and one compare a block, the last bytes
//                             in the 64 that end the line
//   Printable/Blocks          the same a block at a time, one add and one compare
//                             a block
//   Printable/TwoCompares     the same a block at a time, each block compared below
//                             0x20 and with DEL
//   Printable/ShortEnds       whether each line of a table of short rows is
//                             printable ASCII: a line shorter than a block tested
//                             as its first and last eight bytes, or four, in
//                             words, or as its first, middle and last byte
//   Printable/ShortBytes      the same a byte at a time
//   Utf8Check/FourBlocks      the UTF-8 check of a whole README: ASCII passed 64
//                             bytes at a time, other characters by their lead byte
//   Utf8Check/Decode          the same check sixteen bytes of ASCII at a time
//                             (eight near the end), every other character decoded
//   Utf8Check/JapaneseLeadChecks
//                             the check of lines of Japanese: while four bytes
//                             are left, a character's second byte tested against
//                             one range and its third and fourth as one pair
//   Utf8Check/JapaneseSequenceLength
//                             the same with each character's length found as
//                             decoding finds it, the text's length looked at
//                             and each later byte tested on its own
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
//   WrapTokens/Blocks         the wrapping tokens of the document's lines: in a
//                             line of 64 bytes and more, the words and blanks of
//                             each 63-byte window read from two masks made once,
//                             a shift and a count a token
//   WrapTokens/EachToken      the same tokens found one at a time, a plain word
//                             and the blank before the next in one sixteen-byte
//                             look
//   WrapTokens/PerCharacter   the same tokens found by measuring every character
//   WrapBreak/Runs            the document's lines wider than 80 columns broken
//                             into pieces: the tokens of a window that fit what is
//                             left of the piece taken together, by the bits of
//                             their ends, without a look at each one's width
//   WrapBreak/EachToken       the same lines broken a token at a time, each
//                             compared with what is left of the piece
//   WrapAndWrite/Runs         the same lines broken and written by a line writer:
//                             the tokens a piece takes together handed on as one
//                             span marked a run, whose tokens the writer finds
//                             from one mask of its blanks, sixteen bytes a look
//   WrapAndWrite/SpanAToken   the same with a span a token, each written with its
//                             own look at its style, length and text
//   WrapAndWrite/ShortSpanRuns  the same lines cut into spans of about 30 bytes,
//                             plain and bold in turn: a span of plain text that a
//                             piece takes whole handed on as one run, found plain
//                             text a block at a time
//   WrapAndWrite/ShortSpanAToken  the same with a span a token
//   TwoPartWidth/Derived      the widths of both parts of «name» + «description»
//                             lines: the name measured, the description what is
//                             left of the line's width
//   TwoPartWidth/Measured     the same widths with both parts measured
//   SpanLineWidth/Marked      the width of each parsed line of the document, its
//                             spans summed by their lengths: the parse found the
//                             line all printable ASCII
//   SpanLineWidth/Measured    the same widths with every span measured
//   CellWrap/Wrapper          the lines of 20 pieces as the first cell of a row of
//                             four columns, 12 wide, the others fitting: the cell's
//                             pieces take over the span list they were built in,
//                             and continuation rows after the first touch only the
//                             column that wrapped
//   CellWrap/CopyEach         the same with each piece copied into the column's
//                             list and every column of every continuation row
//                             made again
//   BlankLines/Early          8 Mi blank lines through the line writer, each found
//                             blank before anything else is looked at
//   BlankLines/LongWay        the same lines justified to no width: no fill, but
//                             the whole way a written line goes
//   Rules/Copied              the rules of 8 MiB of lines of a lone "|" through the
//                             line writer, each like the one before and copied
//                             whole from it
//   Rules/EachPiece           the same rules counted and put piece by piece, each
//                             end between the border's sequences, as the writer
//                             puts a rule unlike the one before
//
// "bytes_per_second" counts input bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "layout/display_width.h"
#include "layout/laid_out.h"
#include "layout/stream_layout.h"
#include "layout/tables.h"
#include "layout/wrap.h"
#include "list_document.h"
#include "markdown/document.h"
#include "markdown/line_markers.h"
#include "markdown/parse.h"
#include "markdown/simplify.h"
#include "markdown/source_lines.h"
#include "output/byte_sink.h"
#include "output/encoded_styles.h"
#include "output/fills.h"
#include "output/output_buffer.h"
#include "output/writer.h"
#include "style/style.h"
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
void find_special_in_lines(benchmark::State& state, Find find, std::string_view text = document()) {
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

const std::string& short_rows_table();

// The same count in the lines of a table of short rows, each shorter than a block.
void FindSpecialShortTable(benchmark::State& state) {
  find_special_in_lines(
      state,
      [](std::string_view text, std::size_t pos) {
        return bytes::find_first_of<'*', '~', '`', '\\', '|'>(text, pos);
      },
      short_rows_table());
}
BENCHMARK(FindSpecialShortTable)->Name("FindSpecial/ShortTable");

void FindSpecialShortCompares(benchmark::State& state) {
  find_special_in_lines(
      state,
      [](std::string_view text, std::size_t pos) {
        if (text.size() >= bytes::BLOCK_SIZE)
          return bytes::find_first_of<'*', '~', '`', '\\', '|'>(text, pos);
        for (; pos < text.size(); ++pos) {
          const char c = text[pos];
          if (c == '*' || c == '~' || c == '`' || c == '\\' || c == '|') return pos;
        }
        return pos;
      },
      short_rows_table());
}
BENCHMARK(FindSpecialShortCompares)->Name("FindSpecial/ShortCompares");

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

void RenderControlsEveryLine(benchmark::State& state) {
  // A tab after the first word of every line, where it stays in the line's text.
  const std::string_view source = document();
  std::string text;
  for (std::size_t pos = 0; pos < source.size();) {
    const std::size_t end = std::min(source.find('\n', pos), source.size() - 1) + 1;
    const std::string_view line = source.substr(pos, end - pos);
    const std::size_t word = line.find_first_not_of(" -*");
    const std::size_t blank = word == std::string_view::npos ? word : line.find(' ', word);
    if (blank == std::string_view::npos) {
      text += line;
    } else {
      text.append(line.substr(0, blank)).append("\t").append(line.substr(blank));
    }
    pos = end;
  }
  render(state, text);
}
BENCHMARK(RenderControlsEveryLine)->Name("RenderControls/EveryLine")->Unit(benchmark::kMillisecond);

// The document cut into pieces as the wrapper cuts a paragraph: each word and each
// blank between words a span, twenty to a line; every eighth word bold.
struct PieceLines {
  std::vector<Span> spans;
  std::vector<std::size_t> line_ends;
};

const PieceLines& piece_lines() {
  static const PieceLines lines = [] {
    PieceLines result;
    const std::string_view text = document();
    std::size_t words = 0;
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t end = std::min(text.find_first_of(" \n", pos), text.size());
      if (end > pos && end - pos <= OutputBuffer::SHORT_COPY) {
        Span word{text.substr(pos, end - pos)};
        word.bold = ++words % 8 == 0;
        result.spans.push_back(word);
        result.spans.push_back(Span{" "});
        if (result.spans.size() % 20 == 0) result.line_ends.push_back(result.spans.size());
      }
      pos = end + 1;
    }
    return result;
  }();
  return lines;
}

class CountingSink final : public ByteSink {
 public:
  void write(std::string_view bytes) override { written += bytes.size(); }
  std::size_t written = 0;
};

// Writes the piece lines with `write_line(out, sequences, first, last)`.
template <typename WriteLine>
void write_pieces(benchmark::State& state, WriteLine write_line) {
  const StyleSet style_set = program_style_set();
  EncodedStyles styles(style_set);
  const LineSequences& sequences = styles.of(0);
  const PieceLines& lines = piece_lines();
  std::size_t bytes = 0;
  for (auto _ : state) {
    CountingSink sink;
    OutputBuffer out(sink, TextControls::Possible);
    std::size_t start = 0;
    for (const std::size_t end : lines.line_ends) {
      write_line(out, styles, sequences, lines.spans.data() + start, lines.spans.data() + end);
      start = end;
    }
    out.flush();
    benchmark::DoNotOptimize(sink.written);
    bytes = sink.written;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void PiecesCheckedEach(benchmark::State& state) {
  write_pieces(state, [](OutputBuffer& out, const EncodedStyles& styles, const LineSequences& sequences,
                         const Span* span, const Span* end) {
    for (; span != end; ++span) {
      const Sequences& piece = styles.span(sequences, *span);
      if (!out.put_short_piece(piece.opening, span->text, piece.closing)) {
        out.put(piece.opening);
        out.put_text(span->text);
        out.put(piece.closing);
      }
    }
  });
}
BENCHMARK(PiecesCheckedEach)->Name("Pieces/CheckedEach");

void PiecesRoomPerLine(benchmark::State& state) {
  write_pieces(state, [](OutputBuffer& out, const EncodedStyles& styles, const LineSequences& sequences,
                         const Span* span, const Span* end) {
    char* to = out.reserve(OutputBuffer::SHORT_PIECE_MOST * static_cast<std::size_t>(end - span));
    for (; span != end; ++span) {
      const Sequences& piece = styles.span(sequences, *span);
      to = OutputBuffer::write_short_piece(to, piece.opening, span->text, piece.closing);
    }
    out.commit(to);
  });
}
BENCHMARK(PiecesRoomPerLine)->Name("Pieces/RoomPerLine");

void PiecesThreeByteShortest(benchmark::State& state) {
  write_pieces(state, [](OutputBuffer& out, const EncodedStyles& styles, const LineSequences& sequences,
                         const Span* span, const Span* end) {
    char* to = out.reserve(OutputBuffer::SHORT_PIECE_MOST * static_cast<std::size_t>(end - span));
    for (; span != end; ++span) {
      const Sequences& piece = styles.span(sequences, *span);
      const std::string_view text = span->text;
      to = OutputBuffer::write_padded(to, piece.opening);
      if (const std::size_t n = text.size(); n < 4) {
        if (n != 0) {
          to[0] = text[0];
          to[n / 2] = text[n / 2];
          to[n - 1] = text[n - 1];
        }
        to += n;
      } else {
        to = OutputBuffer::write_short_text(to, text);
      }
      to = OutputBuffer::write_padded(to, piece.closing);
    }
    out.commit(to);
  });
}
BENCHMARK(PiecesThreeByteShortest)->Name("Pieces/ThreeByteShortest");

void PiecesWholeOpenings(benchmark::State& state) {
  write_pieces(state, [](OutputBuffer& out, const EncodedStyles& styles, const LineSequences& sequences,
                         const Span* span, const Span* end) {
    char* to = out.reserve(OutputBuffer::SHORT_PIECE_MOST * static_cast<std::size_t>(end - span));
    for (; span != end; ++span) {
      const Sequences& piece = styles.span(sequences, *span);
      std::memcpy(to, piece.opening.padded(), Sequence::PADDED);
      to += piece.opening.padded_size();
      to = OutputBuffer::write_padded(OutputBuffer::write_short_text(to, span->text), piece.closing);
    }
    out.commit(to);
  });
}
BENCHMARK(PiecesWholeOpenings)->Name("Pieces/WholeOpenings");

void PiecesWideClosings(benchmark::State& state) {
  using WideClosing = PaddedSequence<Sequence::PADDED>;
  constexpr std::size_t WIDE_PIECE_MOST = 2 * Sequence::PADDED + OutputBuffer::SHORT_COPY;
  write_pieces(state, [](OutputBuffer& out, const EncodedStyles& styles, const LineSequences& sequences,
                         const Span* span, const Span* end) {
    static const std::vector<WideClosing> wide_closings = [&] {
      std::vector<WideClosing> closings;
      for (const Sequences& piece : sequences.spans) closings.emplace_back(std::string(piece.closing.view()));
      return closings;
    }();
    char* to = out.reserve(WIDE_PIECE_MOST * static_cast<std::size_t>(end - span));
    for (; span != end; ++span) {
      const Sequences& piece = styles.span(sequences, *span);
      const WideClosing& closing = wide_closings[flag_index(*span)];
      to = OutputBuffer::write_padded(to, piece.opening);
      to = OutputBuffer::write_padded(OutputBuffer::write_short_text(to, span->text), closing);
    }
    out.commit(to);
  });
}
BENCHMARK(PiecesWideClosings)->Name("Pieces/WideClosings");

// The piece lines as runs: every piece of a line in the plain style's sequences,
// which can be held.
template <typename WriteRun>
void write_run_pieces(benchmark::State& state, WriteRun write_run) {
  write_pieces(state, [&](OutputBuffer& out, const EncodedStyles& /*styles*/, const LineSequences& sequences,
                          const Span* span, const Span* end) {
    const Sequences& piece = sequences.spans[0];
    if (!HeldSequence::holds(piece.opening) || !HeldSequence::holds(piece.closing)) std::abort();
    char* to = out.reserve(OutputBuffer::SHORT_PIECE_MOST * static_cast<std::size_t>(end - span));
    out.commit(write_run(to, piece, span, end));
  });
}

void RunPiecesHeld(benchmark::State& state) {
  write_run_pieces(state, [](char* to, const Sequences& piece, const Span* span, const Span* end) {
    const HeldSequence opening(piece.opening);
    const HeldSequence closing(piece.closing);
    for (; span != end; ++span) {
      to = closing.write(OutputBuffer::write_short_text(opening.write(to), span->text));
    }
    return to;
  });
}
BENCHMARK(RunPiecesHeld)->Name("RunPieces/Held");

void RunPiecesEachLoad(benchmark::State& state) {
  write_run_pieces(state, [](char* to, const Sequences& piece, const Span* span, const Span* end) {
    for (; span != end; ++span) {
      to = OutputBuffer::write_short_piece(to, piece.opening, span->text, piece.closing);
    }
    return to;
  });
}
BENCHMARK(RunPiecesEachLoad)->Name("RunPieces/EachLoad");

// Texts of 33 to 63 bytes of the document, each written between the plain style's
// held sequences with `write_text(to, text)`, into room checked once for 32 of them.
template <typename WriteText>
void write_long_tokens(benchmark::State& state, WriteText write_text) {
  const StyleSet style_set = program_style_set();
  EncodedStyles styles(style_set);
  const Sequences& piece = styles.of(0).spans[0];
  if (!HeldSequence::holds(piece.opening) || !HeldSequence::holds(piece.closing)) std::abort();
  const std::string_view text = document();
  std::vector<std::string_view> tokens;
  for (std::size_t pos = 0, i = 0; pos + 64 <= text.size(); ++i) {
    const std::size_t size = 33 + i % 31;
    tokens.push_back(text.substr(pos, size));
    pos += size;
  }
  constexpr std::size_t PER_CHECK = 32;
  std::size_t bytes = 0;
  for (auto _ : state) {
    CountingSink sink;
    OutputBuffer out(sink, TextControls::None);
    const HeldSequence opening(piece.opening);
    const HeldSequence closing(piece.closing);
    for (std::size_t i = 0; i < tokens.size(); i += PER_CHECK) {
      char* to = out.reserve(PER_CHECK * (OutputBuffer::SHORT_PIECE_MOST + OutputBuffer::SHORT_COPY));
      for (std::size_t j = i; j < std::min(i + PER_CHECK, tokens.size()); ++j) {
        to = closing.write(write_text(opening.write(to), tokens[j]));
      }
      out.commit(to);
    }
    out.flush();
    benchmark::DoNotOptimize(sink.written);
    bytes = sink.written;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void LongTokensTwoCopies(benchmark::State& state) {
  write_long_tokens(
      state, [](char* to, std::string_view text) { return OutputBuffer::write_medium_text(to, text); });
}
BENCHMARK(LongTokensTwoCopies)->Name("LongTokens/TwoCopies");

void LongTokensExact(benchmark::State& state) {
  write_long_tokens(state, [](char* to, std::string_view text) {
    std::memcpy(to, text.data(), text.size());
    return to + text.size();
  });
}
BENCHMARK(LongTokensExact)->Name("LongTokens/Exact");

// Writes a row's cell pieces, into room checked once per cell, as the writer does.
void write_cell_pieces(OutputBuffer& out, const EncodedStyles& styles, const LineSequences& sequences,
                       const Span* span, const Span* end) {
  char* to = out.reserve(OutputBuffer::SHORT_PIECE_MOST * static_cast<std::size_t>(end - span));
  for (; span != end; ++span) {
    const Sequences& piece = styles.span(sequences, *span);
    to = OutputBuffer::write_short_piece(to, piece.opening, span->text, piece.closing);
  }
  out.commit(to);
}

// Each line of pieces as a table row of four cells, each cell followed by a fill of
// 1 to 4 columns.
constexpr std::size_t CELLS_PER_ROW = 4;

std::size_t cell_fill(std::size_t cell) { return cell % 4 + 1; }

// The rows with each cell's closing fill, the border after it and the next cell's
// opening fill written into one room checked once, the border by `write_border`.
template <typename WriteBorder>
void cell_borders_one_room(benchmark::State& state, WriteBorder write_border) {
  write_pieces(state, [&](OutputBuffer& out, const EncodedStyles& styles, const LineSequences& sequences,
                          const Span* span, const Span* end) {
    const BorderSequence& border = styles.vertical_border();
    const Sequences& fill = sequences.fill;
    const std::size_t cell_spans = static_cast<std::size_t>(end - span) / CELLS_PER_ROW;
    std::size_t ending_columns = 0;
    for (std::size_t cell = 0; cell < CELLS_PER_ROW; ++cell) {
      char* to = out.reserve(2 * OutputBuffer::SHORT_PIECE_MOST + BorderSequence::PADDED);
      if (ending_columns != 0)
        to = OutputBuffer::write_short_fill(to, fill.opening, ending_columns, fill.closing);
      out.commit(write_border(to, border));
      write_cell_pieces(out, styles, sequences, span + cell * cell_spans, span + (cell + 1) * cell_spans);
      ending_columns = cell_fill(cell);
    }
    char* to = out.reserve(2 * OutputBuffer::SHORT_PIECE_MOST + BorderSequence::PADDED);
    to = OutputBuffer::write_short_fill(to, fill.opening, ending_columns, fill.closing);
    out.commit(write_border(to, border));
  });
}

void CellBordersOneRoom(benchmark::State& state) {
  cell_borders_one_room(
      state, [](char* to, const BorderSequence& border) { return OutputBuffer::write_whole(to, border); });
}
BENCHMARK(CellBordersOneRoom)->Name("CellBorders/OneRoom");

void CellBordersBorderInParts(benchmark::State& state) {
  cell_borders_one_room(
      state, [](char* to, const BorderSequence& border) { return OutputBuffer::write_padded(to, border); });
}
BENCHMARK(CellBordersBorderInParts)->Name("CellBorders/BorderInParts");

void CellBordersEachPut(benchmark::State& state) {
  write_pieces(state, [](OutputBuffer& out, const EncodedStyles& styles, const LineSequences& sequences,
                         const Span* span, const Span* end) {
    const BorderSequence& border = styles.vertical_border();
    const Sequences& fill = sequences.fill;
    const std::size_t cell_spans = static_cast<std::size_t>(end - span) / CELLS_PER_ROW;
    for (std::size_t cell = 0; cell < CELLS_PER_ROW; ++cell) {
      out.put(border);
      write_cell_pieces(out, styles, sequences, span + cell * cell_spans, span + (cell + 1) * cell_spans);
      if (!out.put_short_fill(fill.opening, cell_fill(cell), fill.closing)) {
        out.put(fill.opening);
        out.put_repeated(' ', cell_fill(cell));
        out.put(fill.closing);
      }
    }
    out.put(border);
  });
}
BENCHMARK(CellBordersEachPut)->Name("CellBorders/EachPut");

// Each span of the piece lines as a table cell of its own, a fill of 1 to 4 columns
// after it: the span written into the room of the border before it, as the writer
// writes a cell of one short span, or after that room, through the out-of-line
// writer of a cell's spans, as it writes any other cell.
[[gnu::noinline]] void write_cell_pieces_apart(OutputBuffer& out, const EncodedStyles& styles,
                                               const LineSequences& sequences, const Span* span,
                                               const Span* end) {
  write_cell_pieces(out, styles, sequences, span, end);
}

template <bool InRoom>
void lone_spans(benchmark::State& state) {
  write_pieces(state, [](OutputBuffer& out, const EncodedStyles& styles, const LineSequences& sequences,
                         const Span* span, const Span* end) {
    const BorderSequence& border = styles.vertical_border();
    const Sequences& fill = sequences.fill;
    std::size_t ending_columns = 0;
    for (std::size_t cell = 0; span != end; ++span, ++cell) {
      char* to = out.reserve(3 * OutputBuffer::SHORT_PIECE_MOST + BorderSequence::PADDED);
      if (ending_columns != 0)
        to = OutputBuffer::write_short_fill(to, fill.opening, ending_columns, fill.closing);
      to = OutputBuffer::write_whole(to, border);
      if constexpr (InRoom) {
        const Sequences& piece = styles.span(sequences, *span);
        out.commit(OutputBuffer::write_short_piece(to, piece.opening, span->text, piece.closing));
      } else {
        out.commit(to);
        write_cell_pieces_apart(out, styles, sequences, span, span + 1);
      }
      ending_columns = cell_fill(cell);
    }
    char* to = out.reserve(OutputBuffer::SHORT_PIECE_MOST + BorderSequence::PADDED);
    to = OutputBuffer::write_short_fill(to, fill.opening, ending_columns, fill.closing);
    out.commit(OutputBuffer::write_whole(to, border));
  });
}

void LoneSpansInBorderRoom(benchmark::State& state) { lone_spans<true>(state); }
BENCHMARK(LoneSpansInBorderRoom)->Name("LoneSpans/InBorderRoom");

void LoneSpansApart(benchmark::State& state) { lone_spans<false>(state); }
BENCHMARK(LoneSpansApart)->Name("LoneSpans/Apart");

// The same cells, each its border, its span and its closing fill, written into room
// checked once for eight cells and the row's end, as the writer writes a row.
void LoneSpansRowRoom(benchmark::State& state) {
  constexpr std::size_t CELL_ROOM = BorderSequence::PADDED + 2 * OutputBuffer::SHORT_PIECE_MOST;
  constexpr std::size_t CELLS_PER_CHECK = 8;
  constexpr std::size_t ROOM = CELLS_PER_CHECK * CELL_ROOM + BorderSequence::PADDED;
  write_pieces(state, [](OutputBuffer& out, const EncodedStyles& styles, const LineSequences& sequences,
                         const Span* span, const Span* end) {
    const BorderSequence& border = styles.vertical_border();
    const Sequences& fill = sequences.fill;
    char* to = out.reserve(ROOM);
    std::size_t cells_left = CELLS_PER_CHECK;
    for (std::size_t cell = 0; span != end; ++span, ++cell) {
      if (cells_left == 0) {
        out.commit(to);
        to = out.reserve(ROOM);
        cells_left = CELLS_PER_CHECK;
      }
      --cells_left;
      to = OutputBuffer::write_whole(to, border);
      const Sequences& piece = styles.span(sequences, *span);
      to = OutputBuffer::write_short_piece(to, piece.opening, span->text, piece.closing);
      to = OutputBuffer::write_short_fill(to, fill.opening, cell_fill(cell), fill.closing);
    }
    out.commit(OutputBuffer::write_whole(to, border));
  });
}
BENCHMARK(LoneSpansRowRoom)->Name("LoneSpans/RowRoom");

// Each span of the piece lines as a cell of a wide column, a fill of 33 to 128
// columns after it, its border, span and fill written into room checked once per
// cell; the fill's blanks by `write_blanks(to, columns)`, which gives their end.
constexpr std::size_t WIDE_FILL_MOST = 128;

std::size_t wide_fill(std::size_t cell) { return OutputBuffer::SHORT_COPY + 1 + cell * 37 % 96; }

template <typename WriteBlanks>
void wide_fills(benchmark::State& state, WriteBlanks write_blanks) {
  write_pieces(state, [&](OutputBuffer& out, const EncodedStyles& styles, const LineSequences& sequences,
                          const Span* span, const Span* end) {
    const BorderSequence& border = styles.vertical_border();
    const Sequences& fill = sequences.fill;
    for (std::size_t cell = 0; span != end; ++span, ++cell) {
      char* to = out.reserve(BorderSequence::PADDED + 2 * OutputBuffer::SHORT_PIECE_MOST + WIDE_FILL_MOST);
      to = OutputBuffer::write_whole(to, border);
      const Sequences& piece = styles.span(sequences, *span);
      to = OutputBuffer::write_short_piece(to, piece.opening, span->text, piece.closing);
      to = OutputBuffer::write_padded(to, fill.opening);
      to = write_blanks(to, wide_fill(cell));
      out.commit(OutputBuffer::write_padded(to, fill.closing));
    }
    out.put(border);
  });
}

void WideFillsFixedCopy(benchmark::State& state) {
  static constexpr std::array<char, WIDE_FILL_MOST> BLANKS = [] {
    std::array<char, WIDE_FILL_MOST> blanks{};
    blanks.fill(' ');
    return blanks;
  }();
  wide_fills(state, [](char* to, std::size_t columns) {
    std::memcpy(to, BLANKS.data(), WIDE_FILL_MOST);
    return to + columns;
  });
}
BENCHMARK(WideFillsFixedCopy)->Name("WideFills/FixedCopy");

void WideFillsExact(benchmark::State& state) {
  wide_fills(state, [](char* to, std::size_t columns) {
    std::memset(to, ' ', columns);
    return to + columns;
  });
}
BENCHMARK(WideFillsExact)->Name("WideFills/Exact");

// The same cells with each wide fill put on its own, outside the cell's room, as
// the writer put a cell with a fill past the short copy.
void WideFillsEachPut(benchmark::State& state) {
  write_pieces(state, [](OutputBuffer& out, const EncodedStyles& styles, const LineSequences& sequences,
                         const Span* span, const Span* end) {
    const BorderSequence& border = styles.vertical_border();
    const Sequences& fill = sequences.fill;
    for (std::size_t cell = 0; span != end; ++span, ++cell) {
      out.put(border);
      write_cell_pieces_apart(out, styles, sequences, span, span + 1);
      out.put(fill.opening);
      out.put_repeated(' ', wide_fill(cell));
      out.put(fill.closing);
    }
    out.put(border);
  });
}
BENCHMARK(WideFillsEachPut)->Name("WideFills/EachPut");

// Looks up a style index for every span of the piece lines.
template <typename Index>
void index_flags(benchmark::State& state, Index index) {
  const std::vector<Span>& spans = piece_lines().spans;
  std::array<std::size_t, FLAG_COMBINATIONS> weights{};
  for (std::size_t i = 0; i < FLAG_COMBINATIONS; ++i) weights[i] = i * i + 1;
  benchmark::DoNotOptimize(weights);
  for (auto _ : state) {
    std::size_t total = 0;
    for (const Span& span : spans) total += weights[index(span)];
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(spans.size()));
}

void FlagIndexOneWord(benchmark::State& state) {
  index_flags(state, [](const Span& span) { return flag_index(span); });
}
BENCHMARK(FlagIndexOneWord)->Name("FlagIndex/OneWord");

void FlagIndexEachFlag(benchmark::State& state) {
  index_flags(state, [](const Span& span) {
    return std::size_t{span.bold} | std::size_t{span.italic} << 1 | std::size_t{span.code} << 2 |
           std::size_t{span.strikeout} << 3;
  });
}
BENCHMARK(FlagIndexEachFlag)->Name("FlagIndex/EachFlag");

// Sums `width` over the lines of the document.
template <typename Width>
void measure_lines(benchmark::State& state, Width width) {
  const std::string_view text = document();
  for (auto _ : state) {
    std::size_t total = 0;
    for (std::size_t pos = 0; pos < text.size();) {
      const std::size_t end = std::min(text.find('\n', pos), text.size());
      total += width(text.substr(pos, end - pos));
      pos = end + 1;
    }
    benchmark::DoNotOptimize(total);
  }
  count_bytes(state, text.size());
}

void MeasureTextBlocks(benchmark::State& state) {
  measure_lines(state, [](std::string_view line) { return measure_text(line).width; });
}
BENCHMARK(MeasureTextBlocks)->Name("MeasureText/Blocks");

void MeasureTextWords(benchmark::State& state) {
  measure_lines(state, [](std::string_view text) {
    std::size_t width = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
      const auto byte = static_cast<unsigned char>(text[pos]);
      if (byte < 0x80) {
        const std::size_t left = text.size() - pos;
        if (left >= bytes::WORD_SIZE) {
          if (bytes::all_printable_ascii(bytes::load_word(text.data() + pos))) {
            width += bytes::WORD_SIZE;
            pos += bytes::WORD_SIZE;
            continue;
          }
        } else if (text.size() >= bytes::WORD_SIZE) {
          if (bytes::all_printable_ascii(bytes::load_word(text.data() + text.size() - bytes::WORD_SIZE))) {
            return width + left;
          }
        }
        width += static_cast<std::size_t>(ascii_width(byte));
        ++pos;
        continue;
      }
      const DecodedChar c = decode_utf8(text, pos);
      width += static_cast<std::size_t>(codepoint_width(c.value));
      pos += c.length;
    }
    return width;
  });
}
BENCHMARK(MeasureTextWords)->Name("MeasureText/Words");

// The document's lines parsed once, then measured as the layout measures them;
// `marked` keeps what the parse found, otherwise every line is measured as one
// made elsewhere.
void span_line_widths(benchmark::State& state, bool marked) {
  const std::string_view text = document();
  std::vector<SpanLine> lines;
  MdLine parsed;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    classify_line(text.substr(pos, end - pos), ALL_CELLS, parsed);
    if (auto* normal = std::get_if<MdLine::Normal>(&parsed.value)) {
      lines.push_back(normal->line);
      lines.back().printable_ascii = marked && normal->line.printable_ascii;
    }
    pos = end + 1;
  }
  for (auto _ : state) {
    std::size_t total = 0;
    for (const SpanLine& line : lines) total += measure_span_line(line).width;
    benchmark::DoNotOptimize(total);
  }
  count_bytes(state, text.size());
}

void SpanLineWidthMarked(benchmark::State& state) { span_line_widths(state, true); }
BENCHMARK(SpanLineWidthMarked)->Name("SpanLineWidth/Marked");

void SpanLineWidthMeasured(benchmark::State& state) { span_line_widths(state, false); }
BENCHMARK(SpanLineWidthMeasured)->Name("SpanLineWidth/Measured");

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

void SimplifyShortLines(benchmark::State& state) {
  const std::string& text = short_rows_table();
  for (auto _ : state) {
    SimplifiedLines lines(text);
    std::string_view line;
    std::size_t total = 0;
    while (lines.next(line)) total += line.size();
    benchmark::DoNotOptimize(total);
  }
  count_bytes(state, text.size());
}
BENCHMARK(SimplifyShortLines)->Name("Simplify/ShortLines")->Unit(benchmark::kMillisecond);

// The lines of the short-rows table walked as the simplifier walks them, each found
// by `look(text, start)`; no line of the table holds a "<" or bracket.
template <typename Look>
void walk_short_lines(benchmark::State& state, Look look) {
  const std::string_view text = short_rows_table();
  for (auto _ : state) {
    bool in_fence = false;
    std::size_t total = 0;
    for (std::size_t start = 0; start < text.size();) {
      const LineLook found = look(text, start);
      std::string_view line = text.substr(start, found.end - start);
      const std::size_t first =
          found.first != std::string_view::npos ? found.first : bytes::find_first_of<'<', '[', ']'>(line, 0);
      if (!in_fence && first < line.size()) break;
      if (line.starts_with("```")) in_fence = !in_fence;
      if (found.end < text.size() && line.ends_with('\r')) line.remove_suffix(1);
      total += line.size();
      start = found.end + 1;
    }
    benchmark::DoNotOptimize(total);
  }
  count_bytes(state, text.size());
}

// The simplifier's one look at a line's first block for its end and its first "<"
// or bracket.
void SimplifyShortLinesOneLook(benchmark::State& state) { walk_short_lines(state, look_at_line); }
BENCHMARK(SimplifyShortLinesOneLook)->Name("Simplify/ShortLinesOneLook")->Unit(benchmark::kMillisecond);

// Each line cut at the line feed one scan finds and looked at again for a "<" or
// bracket, as the simplifier did before.
void SimplifyShortLinesTwoLooks(benchmark::State& state) {
  walk_short_lines(state, [](std::string_view text, std::size_t start) {
    return LineLook{bytes::find_line_feed(text, start), std::string_view::npos};
  });
}
BENCHMARK(SimplifyShortLinesTwoLooks)->Name("Simplify/ShortLinesTwoLooks")->Unit(benchmark::kMillisecond);

// The lines of `text`, without their line feeds.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Counts the lines of the document that `check` finds printable ASCII.
template <typename Check>
void printable_lines(benchmark::State& state, Check check) {
  const std::string_view text = document();
  for (auto _ : state) {
    std::size_t printable = 0;
    for (std::size_t start = 0; start < text.size();) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      printable += check(text.substr(start, end - start)) ? 1 : 0;
      start = end + 1;
    }
    benchmark::DoNotOptimize(printable);
  }
  count_bytes(state, text.size());
}

void PrintableFourBlocks(benchmark::State& state) { printable_lines(state, bytes::is_printable_ascii); }
BENCHMARK(PrintableFourBlocks)->Name("Printable/FourBlocks");

// Whether `line` is printable ASCII, by the block search the parser uses for its
// marker bytes.
bool printable_by_blocks(std::string_view line) {
  return bytes::find_in_blocks(
             line, 0, [](const char* from) { return bytes::block_outside_ascii<0x20>(from); },
             [](unsigned char byte) { return byte < 0x20 || byte >= 0x7F; }) == line.size();
}

void PrintableBlocks(benchmark::State& state) { printable_lines(state, printable_by_blocks); }
BENCHMARK(PrintableBlocks)->Name("Printable/Blocks");

void PrintableTwoCompares(benchmark::State& state) {
  printable_lines(state, [](std::string_view line) {
    const auto outside = [](const char* from) {
#if defined(__SSE2__)
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
      return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(
          _mm_cmplt_epi8(block, _mm_set1_epi8(0x20)), _mm_cmpeq_epi8(block, _mm_set1_epi8(0x7F)))));
#else
      return bytes::block_outside_ascii<0x20>(from);
#endif
    };
    return bytes::find_in_blocks(line, 0, outside, [](unsigned char byte) {
             return byte < 0x20 || byte >= 0x7F;
           }) == line.size();
  });
}
BENCHMARK(PrintableTwoCompares)->Name("Printable/TwoCompares");

// Counts the lines of the table of short rows that `check` finds printable ASCII,
// the lines cut beforehand so that the check is all that is timed.
template <typename Check>
void printable_short_lines(benchmark::State& state, Check check) {
  static const std::vector<std::string_view> lines = lines_of(short_rows_table());
  for (auto _ : state) {
    std::size_t printable = 0;
    for (const std::string_view line : lines) printable += check(line) ? 1 : 0;
    benchmark::DoNotOptimize(printable);
  }
  count_bytes(state, short_rows_table().size());
}

void PrintableShortEnds(benchmark::State& state) { printable_short_lines(state, bytes::is_printable_ascii); }
BENCHMARK(PrintableShortEnds)->Name("Printable/ShortEnds");

void PrintableShortBytes(benchmark::State& state) { printable_short_lines(state, printable_by_blocks); }
BENCHMARK(PrintableShortBytes)->Name("Printable/ShortBytes");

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

// Lines of Japanese with a few words of ASCII and a character of two or four bytes
// in each, to 4 MiB.
const std::string& japanese_document() {
  static const std::string text = [] {
    const std::string line = "- 日本語の文章は three バイトの文字で書かれる、é と 😀 も。\n";
    std::string lines;
    while (lines.size() < DOCUMENT_BYTES) lines += line;
    return lines;
  }();
  return text;
}

void Utf8CheckJapaneseLeadChecks(benchmark::State& state) {
  const std::string_view text = japanese_document();
  for (auto _ : state) benchmark::DoNotOptimize(is_well_formed_utf8(text));
  count_bytes(state, text.size());
}
BENCHMARK(Utf8CheckJapaneseLeadChecks)->Name("Utf8Check/JapaneseLeadChecks");

void Utf8CheckJapaneseSequenceLength(benchmark::State& state) {
  const auto well_formed = [](std::string_view text) {
    std::size_t pos = 0;
    while (true) {
      pos = bytes::skip_ascii(text, pos);
      while (pos < text.size() && static_cast<unsigned char>(text[pos]) >= 0x80) {
        const std::size_t length = utf8_sequence_length(text, pos);
        if (length == 0) return false;
        pos += length;
      }
      if (pos == text.size()) return true;
    }
  };
  const std::string_view text = japanese_document();
  for (auto _ : state) benchmark::DoNotOptimize(well_formed(text));
  count_bytes(state, text.size());
}
BENCHMARK(Utf8CheckJapaneseSequenceLength)->Name("Utf8Check/JapaneseSequenceLength");
// The document's lines, each one plain span, as wrapping sees a paragraph.
const std::vector<Span>& line_spans() {
  static const std::vector<Span> spans = [] {
    std::vector<Span> lines;
    for (const std::string_view line : lines_of(document())) lines.push_back(Span{line});
    return lines;
  }();
  return spans;
}

void WrapTokensBlocks(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t count = 0;
    for (const Span& line : line_spans()) count += split_tokens({&line, 1}, 76).size();
    benchmark::DoNotOptimize(count);
    state.counters["tokens"] = static_cast<double>(count);
  }
  count_bytes(state, document().size());
}
BENCHMARK(WrapTokensBlocks)->Name("WrapTokens/Blocks")->Unit(benchmark::kMillisecond);

// The tokens found one at a time, as before windows: a plain word that ends at a
// blank within sixteen bytes, or the single blank before a word, in one
// sixteen-byte look; a longer word its visible ASCII a block at a time; anything
// else a character at a time.
void WrapTokensEachToken(benchmark::State& state) {
  constexpr std::size_t MAX_WIDTH = 76;
  const auto visible = [](char byte) {
    const auto b = static_cast<unsigned char>(byte);
    return b > 0x20 && b < 0x7F;
  };
  for (auto _ : state) {
    std::size_t count = 0;
    for (const Span& line : line_spans()) {
      std::vector<WrapToken> tokens;
      const std::string_view text = line.text;
      for (std::size_t pos = 0; pos < text.size();) {
        const char* const at = text.data() + pos;
        const std::size_t left = text.size() - pos;
        if (at[0] == ' ' && (left == 1 || visible(at[1]))) {
          tokens.push_back({1, pos, pos + 1, 0, true});
          pos += 1;
          continue;
        }
        std::size_t length = 0;
        if (left >= bytes::BLOCK_SIZE) {
          // A word longer than a block: the rest of its visible ASCII, a block at a time.
          std::size_t run = bytes::BLOCK_SIZE;
          while (run == bytes::BLOCK_SIZE && length < MAX_WIDTH && left - length >= bytes::BLOCK_SIZE) {
            run = static_cast<std::size_t>(
                std::countr_zero(bytes::block_outside_ascii<0x21>(at + length) | (1u << bytes::BLOCK_SIZE)));
            length += run;
          }
          length = std::min(length, MAX_WIDTH);
        } else {
          while (length < left && visible(at[length])) ++length;
        }
        if (length != 0 && (length == left || length == MAX_WIDTH || at[length] == ' ')) {
          tokens.push_back({length, pos, pos + length, 0, false});
          pos += length;
          continue;
        }
        WrapToken token;
        for (std::size_t end = pos; end < text.size();) {
          const DecodedChar c = decode_utf8(text, end);
          const auto width = static_cast<std::size_t>(codepoint_width(c.value));
          const bool blank = is_white_space(c.value);
          if (end != pos && (token.blank != blank || token.width + width > MAX_WIDTH)) break;
          if (end == pos) token = {0, pos, pos, 0, blank};
          token.width += width;
          end += c.length;
          token.end = end;
        }
        tokens.push_back(token);
        pos = token.end;
      }
      count += tokens.size();
    }
    benchmark::DoNotOptimize(count);
    state.counters["tokens"] = static_cast<double>(count);
  }
  count_bytes(state, document().size());
}
BENCHMARK(WrapTokensEachToken)->Name("WrapTokens/EachToken")->Unit(benchmark::kMillisecond);

// Each character decoded and measured, the token cut where blankness changes or
// the maximum would be passed.
void WrapTokensPerCharacter(benchmark::State& state) {
  constexpr std::size_t MAX_WIDTH = 76;
  for (auto _ : state) {
    std::size_t count = 0;
    for (const Span& line : line_spans()) {
      std::vector<WrapToken> tokens;
      const std::string_view text = line.text;
      WrapToken token;
      for (std::size_t pos = 0; pos < text.size();) {
        const DecodedChar c = decode_utf8(text, pos);
        const auto width = static_cast<std::size_t>(codepoint_width(c.value));
        const bool blank = is_white_space(c.value);
        if (pos != 0 && token.blank == blank && token.width + width <= MAX_WIDTH) {
          token.width += width;
          token.end = pos + c.length;
        } else {
          if (pos != 0) tokens.push_back(token);
          token = {width, pos, pos + c.length, 0, blank};
        }
        pos += c.length;
      }
      if (!text.empty()) tokens.push_back(token);
      count += tokens.size();
    }
    benchmark::DoNotOptimize(count);
  }
  count_bytes(state, document().size());
}
BENCHMARK(WrapTokensPerCharacter)->Name("WrapTokens/PerCharacter")->Unit(benchmark::kMillisecond);

constexpr std::size_t BREAK_WIDTH = 80;

// The document's lines wider than BREAK_WIDTH as paragraph lines of one span.
const std::vector<LaidOutSpanLine>& lines_to_break() {
  static const std::vector<LaidOutSpanLine> lines = [] {
    std::vector<LaidOutSpanLine> found;
    for (const Span& span : line_spans()) {
      LaidOutSpanLine line = to_laid_out(SpanLine{LineKind::paragraph(), {span}});
      if (line.visible_width > BREAK_WIDTH) found.push_back(std::move(line));
    }
    return found;
  }();
  return lines;
}

// Counts the spans of the pieces it is handed.
class CountedPieces final : public PieceSink {
 public:
  void take(const LaidOutSpanLine& piece) override { spans += piece.spans.size(); }
  std::size_t spans = 0;
};

template <typename Wrap>
void break_lines(benchmark::State& state, Wrap wrap) {
  LaidOutSpanLine piece;
  CountedPieces sink;
  for (auto _ : state) {
    sink.spans = 0;
    for (const LaidOutSpanLine& line : lines_to_break()) wrap(line, BREAK_WIDTH, piece, sink);
    benchmark::DoNotOptimize(sink.spans);
  }
  state.counters["spans"] = static_cast<double>(sink.spans);
  count_bytes(state, document().size());
}

void WrapBreakRuns(benchmark::State& state) {
  break_lines(state, [](const LaidOutSpanLine& line, std::size_t width, LaidOutSpanLine& piece,
                        PieceSink& sink) { wrap_span_line(line, width, piece, sink); });
}
BENCHMARK(WrapBreakRuns)->Name("WrapBreak/Runs")->Unit(benchmark::kMillisecond);

void WrapBreakEachToken(benchmark::State& state) { break_lines(state, wrap_span_line_token_by_token); }
BENCHMARK(WrapBreakEachToken)->Name("WrapBreak/EachToken")->Unit(benchmark::kMillisecond);

// Hands each piece, built in its line, to a line writer.
class WrittenPieces final : public PieceSink {
 public:
  explicit WrittenPieces(LineWriter& writer) : writer_(writer) {}
  void take(const LaidOutSpanLine& /*piece*/) override { benchmark::DoNotOptimize(writer_.take(line)); }
  LaidOutLine line{LaidOutSpanLine{}};

 private:
  LineWriter& writer_;
};

// The lines of lines_to_break() cut into spans of about 30 bytes at blanks, plain
// and bold in turn, as emphasis and links cut a paragraph.
const std::vector<LaidOutSpanLine>& lines_in_short_spans() {
  static const std::vector<LaidOutSpanLine> lines = [] {
    std::vector<LaidOutSpanLine> found;
    for (const LaidOutSpanLine& line : lines_to_break()) {
      const std::string_view text = line.spans.front().text;
      std::vector<Span> spans;
      for (std::size_t start = 0; start < text.size();) {
        const std::size_t blank = text.find(' ', std::min(start + 30, text.size()));
        const std::size_t end = blank == std::string_view::npos ? text.size() : blank;
        spans.push_back(Span{text.substr(start, end - start), spans.size() % 2 == 1});
        start = end;
      }
      found.push_back(to_laid_out(SpanLine{LineKind::paragraph(), std::move(spans)}));
    }
    return found;
  }();
  return lines;
}

template <typename Wrap>
void break_and_write_lines(benchmark::State& state, const std::vector<LaidOutSpanLine>& lines, Wrap wrap) {
  const StyleSet style_set = program_style_set();
  for (auto _ : state) {
    CountingSink sink;
    LineWriter writer(style_set, BREAK_WIDTH, sink);
    WrittenPieces pieces(writer);
    LaidOutSpanLine& piece = std::get<LaidOutSpanLine>(pieces.line.value);
    for (const LaidOutSpanLine& line : lines) wrap(line, BREAK_WIDTH, piece, pieces);
    writer.flush();
    benchmark::DoNotOptimize(sink.written);
  }
  count_bytes(state, document().size());
}

void wrap_a_span_a_token(const LaidOutSpanLine& line, std::size_t width, LaidOutSpanLine& piece,
                         PieceSink& sink) {
  wrap_span_line(line, width, piece, sink);
}

void WrapAndWriteRuns(benchmark::State& state) {
  break_and_write_lines(state, lines_to_break(), wrap_span_line_in_runs);
}
BENCHMARK(WrapAndWriteRuns)->Name("WrapAndWrite/Runs")->Unit(benchmark::kMillisecond);

void WrapAndWriteSpanAToken(benchmark::State& state) {
  break_and_write_lines(state, lines_to_break(), wrap_a_span_a_token);
}
BENCHMARK(WrapAndWriteSpanAToken)->Name("WrapAndWrite/SpanAToken")->Unit(benchmark::kMillisecond);

void WrapAndWriteShortSpanRuns(benchmark::State& state) {
  break_and_write_lines(state, lines_in_short_spans(), wrap_span_line_in_runs);
}
BENCHMARK(WrapAndWriteShortSpanRuns)->Name("WrapAndWrite/ShortSpanRuns")->Unit(benchmark::kMillisecond);

void WrapAndWriteShortSpanAToken(benchmark::State& state) {
  break_and_write_lines(state, lines_in_short_spans(), wrap_a_span_a_token);
}
BENCHMARK(WrapAndWriteShortSpanAToken)->Name("WrapAndWrite/ShortSpanAToken")->Unit(benchmark::kMillisecond);

// The document's list items as a bold name and the rest of the item, laid out.
const std::vector<LaidOutSpanLine>& two_part_lines() {
  static const std::vector<LaidOutSpanLine> lines = [] {
    std::vector<LaidOutSpanLine> found;
    for (const Span& line : line_spans()) {
      const std::string_view text = line.text;
      const std::size_t name_start = text.find("* **");
      const std::size_t name_end = text.find("** ");
      if (name_start > 2 || name_end == std::string_view::npos || name_end < name_start + 4) continue;
      const std::string_view name = text.substr(name_start + 4, name_end - name_start - 4);
      found.push_back(
          to_laid_out(SpanLine{LineKind::list_item(0), {Span{name, true}, Span{text.substr(name_end + 2)}}}));
    }
    return found;
  }();
  return lines;
}

void TwoPartWidthDerived(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t total = 0;
    for (const LaidOutSpanLine& line : two_part_lines()) {
      const std::size_t first = prefix_width(line.kind) + display_width(line.spans.front().text);
      total += first + (line.visible_width - first);
    }
    benchmark::DoNotOptimize(total);
  }
  count_bytes(state, document().size());
}
BENCHMARK(TwoPartWidthDerived)->Name("TwoPartWidth/Derived")->Unit(benchmark::kMillisecond);

void TwoPartWidthMeasured(benchmark::State& state) {
  for (auto _ : state) {
    std::size_t total = 0;
    for (const LaidOutSpanLine& line : two_part_lines()) {
      total += prefix_width(line.kind) + display_width(line.spans.front().text) +
               display_width(line.spans.back().text);
    }
    benchmark::DoNotOptimize(total);
  }
  count_bytes(state, document().size());
}
BENCHMARK(TwoPartWidthMeasured)->Name("TwoPartWidth/Measured")->Unit(benchmark::kMillisecond);

// The piece lines as first cells of table rows whose three other cells fit.
struct CellRows {
  std::vector<LaidOutTableRow> rows;
  std::vector<std::size_t> widths{12, MIN_COLUMN_WIDTH, MIN_COLUMN_WIDTH, MIN_COLUMN_WIDTH};
  std::vector<ColumnAlignment> alignments = std::vector<ColumnAlignment>(4, ColumnAlignment::Left);
  std::size_t bytes = 0;
};

const CellRows& cell_rows() {
  static const CellRows cells = [] {
    CellRows result;
    const PieceLines& lines = piece_lines();
    std::size_t start = 0;
    for (const std::size_t end : lines.line_ends) {
      LaidOutSpanLine first = empty_cell();
      first.spans.assign(lines.spans.begin() + static_cast<std::ptrdiff_t>(start),
                         lines.spans.begin() + static_cast<std::ptrdiff_t>(end));
      for (const Span& span : first.spans) {
        first.visible_width += display_width(span.text);
        result.bytes += span.text.size();
      }
      LaidOutSpanLine other = empty_cell();
      other.spans.push_back(Span{"a"});
      other.visible_width = 1;
      result.rows.push_back(LaidOutTableRow{{first, other, other, other}, std::nullopt});
      start = end;
    }
    return result;
  }();
  return cells;
}

// Lays out every row of cell_rows() with `lay_out_row(row, widths, alignments)`, which
// gives the number of rows it passed on.
template <typename LayOutRow>
void wrap_cells(benchmark::State& state, LayOutRow lay_out_row) {
  const CellRows& cells = cell_rows();
  LaidOutTableRow row;
  for (auto _ : state) {
    std::size_t rows = 0;
    for (const LaidOutTableRow& source : cells.rows) {
      row.cells.resize(source.cells.size());
      for (std::size_t i = 0; i < source.cells.size(); ++i) {
        row.cells[i].spans.assign(source.cells[i].spans.begin(), source.cells[i].spans.end());
        row.cells[i].kind = source.cells[i].kind;
        row.cells[i].visible_width = source.cells[i].visible_width;
      }
      rows += lay_out_row(row, cells.widths, cells.alignments);
      benchmark::DoNotOptimize(row.cells.data());
    }
    benchmark::DoNotOptimize(rows);
  }
  count_bytes(state, cells.bytes);
}

void CellWrapWrapper(benchmark::State& state) {
  RowWrapper wrapper;
  wrap_cells(state, [&](LaidOutTableRow& row, const std::vector<std::size_t>& widths,
                        const std::vector<ColumnAlignment>& alignments) {
    const std::size_t continuation_rows = wrapper.wrap(row, widths, alignments);
    for (std::size_t k = 1; k <= continuation_rows; ++k) {
      wrapper.continuation(k, row, widths, alignments);
      benchmark::DoNotOptimize(row.cells.data());
    }
    return continuation_rows + 1;
  });
}
BENCHMARK(CellWrapWrapper)->Name("CellWrap/Wrapper");

// Copies each piece into a list, over the lines it already holds.
class CopiedPieces final : public PieceSink {
 public:
  void take(const LaidOutSpanLine& piece) override {
    if (count == lines.size()) lines.emplace_back();
    lines[count++] = piece;
  }
  std::vector<LaidOutSpanLine> lines;
  std::size_t count = 0;
};

void CellWrapCopyEach(benchmark::State& state) {
  CopiedPieces pieces;
  LaidOutSpanLine built;
  const auto take_piece = [](LaidOutSpanLine& to, LaidOutSpanLine& from) {
    to.spans.swap(from.spans);
    to.kind = from.kind;
    to.may_hold_controls = from.may_hold_controls;
    to.visible_width = from.visible_width;
  };
  wrap_cells(state, [&](LaidOutTableRow& row, const std::vector<std::size_t>& widths,
                        const std::vector<ColumnAlignment>& alignments) {
    pieces.count = 0;
    for (std::size_t i = 0; i < widths.size(); ++i) {
      LaidOutSpanLine& cell = row.cells[i];
      if (cell.visible_width > widths[i]) {
        wrap_span_line(cell, widths[i], built, pieces);
        take_piece(cell, pieces.lines.front());
      }
      cell.justification = Justification{widths[i], alignments[i]};
    }
    const std::size_t continuation_rows = pieces.count - 1;
    for (std::size_t k = 1; k <= continuation_rows; ++k) {
      for (std::size_t i = 0; i < widths.size(); ++i) {
        LaidOutSpanLine& cell = row.cells[i];
        if (i == 0 && k < pieces.count) {
          take_piece(cell, pieces.lines[k]);
        } else {
          clear_cell(cell);
        }
        cell.justification = Justification{widths[i], alignments[i]};
      }
      benchmark::DoNotOptimize(row.cells.data());
    }
    return continuation_rows + 1;
  });
}
BENCHMARK(CellWrapCopyEach)->Name("CellWrap/CopyEach");

// Takes `line` through a line writer `count` times, into a sink that only counts,
// as the lines of a document of `count` lines of `line_bytes` each.
void take_lines(benchmark::State& state, const LaidOutLine& line, std::size_t count, std::size_t line_bytes) {
  const StyleSet style_set = program_style_set();
  for (auto _ : state) {
    CountingSink sink;
    LineWriter writer(style_set, 100, sink);
    for (std::size_t i = 0; i < count; ++i) benchmark::DoNotOptimize(writer.take(line));
    writer.flush();
    benchmark::DoNotOptimize(sink.written);
  }
  count_bytes(state, count * line_bytes);
}

constexpr std::size_t BLANK_LINES = 8 << 20;

void BlankLinesEarly(benchmark::State& state) {
  LaidOutSpanLine blank;
  blank.kind = LineKind::paragraph();
  take_lines(state, LaidOutLine{blank}, BLANK_LINES, 1);
}
BENCHMARK(BlankLinesEarly)->Name("BlankLines/Early")->Unit(benchmark::kMillisecond);

void BlankLinesLongWay(benchmark::State& state) {
  // A justification to no width adds nothing, but the line goes the long way.
  LaidOutSpanLine blank;
  blank.kind = LineKind::paragraph();
  blank.justification = Justification{0, ColumnAlignment::Left};
  take_lines(state, LaidOutLine{blank}, BLANK_LINES, 1);
}
BENCHMARK(BlankLinesLongWay)->Name("BlankLines/LongWay")->Unit(benchmark::kMillisecond);

// The rules of 8 MiB of lines of a lone "|".
constexpr std::size_t LONE_BAR_RULES = 4 << 20;

void RulesCopied(benchmark::State& state) {
  take_lines(state, LaidOutLine{LaidOutTableRule{RulePosition::Middle, {}, {}}}, LONE_BAR_RULES, 2);
}
BENCHMARK(RulesCopied)->Name("Rules/Copied")->Unit(benchmark::kMillisecond);

// A kept rule of a lone-bar line (39 bytes) copied into the output buffer: at a
// fixed 64 bytes into room checked once, as the writer copies it, beside put as a
// text of its length.
template <typename CopyRule>
void copy_kept_rules(benchmark::State& state, CopyRule copy_rule) {
  const StyleSet style_set = program_style_set();
  std::string rule;
  StringSink rule_sink(rule);
  LineWriter writer(style_set, 100, rule_sink);
  benchmark::DoNotOptimize(writer.take(LaidOutLine{LaidOutTableRule{RulePosition::Middle, {}, {}}}));
  writer.flush();
  std::array<char, 64> padded{};
  std::memcpy(padded.data(), rule.data(), std::min(rule.size(), padded.size()));
  for (auto _ : state) {
    CountingSink sink;
    OutputBuffer out(sink, TextControls::Possible);
    for (std::size_t i = 0; i < LONE_BAR_RULES; ++i) copy_rule(out, rule, padded);
    out.flush();
    benchmark::DoNotOptimize(sink.written);
  }
  count_bytes(state, LONE_BAR_RULES * 2);
}

void KeptRulePadded(benchmark::State& state) {
  copy_kept_rules(state, [](OutputBuffer& out, const std::string& rule, const std::array<char, 64>& padded) {
    char* to = out.reserve(padded.size());
    std::memcpy(to, padded.data(), padded.size());
    out.commit(to + rule.size());
  });
}
BENCHMARK(KeptRulePadded)->Name("KeptRule/Padded")->Unit(benchmark::kMillisecond);

void KeptRulePut(benchmark::State& state) {
  copy_kept_rules(state, [](OutputBuffer& out, const std::string& rule, const std::array<char, 64>&) {
    out.put(std::string_view(rule));
  });
}
BENCHMARK(KeptRulePut)->Name("KeptRule/Put")->Unit(benchmark::kMillisecond);

void RulesRepeated(benchmark::State& state) {
  // The run handed over as one line taken so many times, as the layout hands it.
  const StyleSet style_set = program_style_set();
  const LaidOutLine rule{LaidOutTableRule{RulePosition::Middle, {}, {}}};
  for (auto _ : state) {
    CountingSink sink;
    LineWriter writer(style_set, 100, sink);
    benchmark::DoNotOptimize(writer.take_repeated(rule, LONE_BAR_RULES));
    writer.flush();
    benchmark::DoNotOptimize(sink.written);
  }
  count_bytes(state, LONE_BAR_RULES * 2);
}
BENCHMARK(RulesRepeated)->Name("Rules/Repeated")->Unit(benchmark::kMillisecond);

void RulesEachPiece(benchmark::State& state) {
  const StyleSet style_set = program_style_set();
  EncodedStyles styles(style_set);
  const Sequences& border = styles.border();
  const LaidOutLine line{LaidOutTableRule{RulePosition::Middle, {}, {}}};
  for (auto _ : state) {
    CountingSink sink;
    OutputBuffer out(sink, TextControls::Possible);
    for (std::size_t i = 0; i < LONE_BAR_RULES; ++i) {
      // What the writer counted of each rule, then its two ends as pieces.
      benchmark::DoNotOptimize(added_columns(style_set, line, 100));
      for (const std::string_view end : {std::string_view{"\u251C"}, std::string_view{"\u2524"}}) {
        if (!out.put_short_piece(border.opening, end, border.closing)) {
          out.put(border.opening);
          out.put_text(end);
          out.put(border.closing);
        }
      }
      out.put('\n');
    }
    out.flush();
    benchmark::DoNotOptimize(sink.written);
  }
  count_bytes(state, LONE_BAR_RULES * 2);
}
BENCHMARK(RulesEachPiece)->Name("Rules/EachPiece")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmark

BENCHMARK_MAIN();
