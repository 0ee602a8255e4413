#include "output/writer.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "text/byte_blocks.h"

namespace velmark {

namespace {

// Box-drawing glyphs of table borders and rules.
constexpr char32_t RULE_RUN = U'\u2500';  // ─

struct RuleGlyphs {
  std::string_view left;
  std::string_view between;
  std::string_view right;
};

constexpr RuleGlyphs rule_glyphs(RulePosition position) {
  switch (position) {
    case RulePosition::Top:
      return {"\u250C", "\u252C", "\u2510"};  // ┌ ┬ ┐
    case RulePosition::Middle:
      return {"\u251C", "\u253C", "\u2524"};  // ├ ┼ ┤
    case RulePosition::Bottom:
      break;
  }
  return {"\u2514", "\u2534", "\u2518"};  // └ ┴ ┘
}

// The long ways of put_text_piece and put_fill, kept out of line so that the short
// ways inline without saving registers for them.
[[gnu::noinline]] void put_long_text_piece(OutputBuffer& out, const Sequences& sequences,
                                           std::string_view text) {
  out.put(sequences.opening);
  out.put_text(text);
  out.put(sequences.closing);
}

[[gnu::noinline]] void put_long_fill(OutputBuffer& out, const Sequences& sequences, std::size_t columns) {
  // Most often a wide fill between sequences that fit: the three go into one room.
  if (sequences.padded) {
    if (char* to = out.reserve(Sequence::PADDED + columns + ClosingSequence::PADDED)) {
      to = OutputBuffer::write_padded(to, sequences.opening);
      std::memset(to, ' ', columns);
      out.commit(OutputBuffer::write_padded(to + columns, sequences.closing));
      return;
    }
  }
  out.put(sequences.opening);
  out.put_repeated(' ', columns);
  out.put(sequences.closing);
}

// A piece whose text is known to hold nothing that is not written as it stands,
// and whose sequences are known to fit their padded copies: the three go into one
// room, checked once, unless the piece is longer than the whole buffer.
[[gnu::noinline]] void put_clean_piece(OutputBuffer& out, const Sequences& sequences, std::string_view text) {
  if (char* to = out.reserve(Sequence::PADDED + text.size() + ClosingSequence::PADDED)) {
    to = OutputBuffer::write_padded(to, sequences.opening);
    std::memcpy(to, text.data(), text.size());
    out.commit(OutputBuffer::write_padded(to + text.size(), sequences.closing));
    return;
  }
  out.put(sequences.opening);
  out.put(text);
  out.put(sequences.closing);
}

void put_text_piece(OutputBuffer& out, const Sequences& sequences, std::string_view text) {
  if (!out.put_short_piece(sequences.opening, text, sequences.closing))
    put_long_text_piece(out, sequences, text);
}

void put_fill(OutputBuffer& out, const Sequences& sequences, std::size_t columns) {
  if (!out.put_short_fill(sequences.opening, columns, sequences.closing))
    put_long_fill(out, sequences, columns);
}

// The pieces of a line in a style whose sequences do not all fit their padded
// copies, each put on its own.
[[gnu::noinline]] void put_each_piece(OutputBuffer& out, const EncodedStyles& styles,
                                      const std::vector<Span>& spans, const LineSequences& sequences) {
  for (const Span& span : spans) put_text_piece(out, styles.span(sequences, span), span.text);
}

void put_glyphs(OutputBuffer& out, const Sequences& sequences, std::string_view glyph, std::size_t count) {
  out.put(sequences.opening);
  for (std::size_t i = 0; i < count; ++i) out.put(glyph);
  out.put(sequences.closing);
}

// A table rule's glyphs, each piece between the border's sequences, and its line
// feed, as they are written.
void append_rule(std::string& bytes, const Sequences& border, const LaidOutTableRule& rule) {
  const RuleGlyphs glyphs = rule_glyphs(rule.position);
  const Utf8Char run = encode_utf8(RULE_RUN);
  const auto append_piece = [&](std::string_view glyph, std::size_t count) {
    bytes += border.opening.view();
    // The run's room is made once and each glyph copied into it, not appended
    // with a look at the room per glyph.
    const std::size_t at = bytes.size();
    bytes.resize(at + count * glyph.size());
    char* to = bytes.data() + at;
    for (std::size_t i = 0; i < count; ++i) to = std::copy(glyph.begin(), glyph.end(), to);
    bytes += border.closing.view();
  };
  append_piece(glyphs.left, 1);
  for (std::size_t column = 0; column < rule.widths.size(); ++column) {
    if (column != 0) append_piece(glyphs.between, 1);
    const std::size_t width = rule.widths[column];
    if (width != 0) append_piece(run.view(), width);
  }
  append_piece(glyphs.right, 1);
  bytes += '\n';
}

}  // namespace

LineWriter::LineWriter(const StyleSet& style_set, std::size_t render_width, ByteSink& sink,
                       TextControls controls, std::size_t max_added_columns)
    : style_set_(style_set),
      render_width_(render_width),
      sink_(sink),
      max_added_(max_added_columns),
      blank_paragraph_stays_(style_set.paragraph.alignment == ColumnAlignment::Unspecified ||
                             style_set.paragraph.alignment == ColumnAlignment::Left),
      tables_stay_(style_set.table_border.alignment == ColumnAlignment::Unspecified ||
                   style_set.table_border.alignment == ColumnAlignment::Left),
      styles_(style_set),
      horizontal_rule_(encode(style_set.horizontal_rule.style)),
      horizontal_rule_glyph_(encode_utf8(style_set.horizontal_rule.glyph)),
      out_(sink, controls) {}

bool LineWriter::take(const LaidOutLine& line) {
  // Each kind of line is taken by a function of its own, so that none pays for
  // the registers and the setup of another.
  if (const auto* text_line = std::get_if<LaidOutSpanLine>(&line.value)) {
    // A blank line that stays where it is, the most common line of all, adds no
    // column and writes only its line feed: it is written here, in a function
    // small enough to save no registers. With a full buffer, which must be
    // flushed first, it goes the long way.
    if (stays_blank(*text_line) && !out_.full()) {
      if (!admit(0)) return false;
      out_.put('\n');
      return true;
    }
    return take_span_line(*text_line);
  }
  if (const auto* row = std::get_if<LaidOutTableRow>(&line.value)) return take_table_row(*row);
  if (const auto* rule = std::get_if<LaidOutTableRule>(&line.value)) return take_table_rule(*rule);
  return take_horizontal_rule();
}

bool LineWriter::take_repeated(const LaidOutLine& line, std::size_t count) {
  const auto* rule = std::get_if<LaidOutTableRule>(&line.value);
  if (rule == nullptr || count == 0) return LaidOutLineSink::take_repeated(line, count);
  // The rule is made once; the others are its kept bytes, each counted.
  if (!take_table_rule(*rule)) return false;
  for (std::size_t i = 1; i < count; ++i) {
    if (!take_last_rule_again()) return false;
  }
  return true;
}

[[gnu::noinline]] bool LineWriter::take_span_line(const LaidOutSpanLine& text_line) {
  // Its fills are found once, to count and to write.
  const std::size_t style_index = line_style_index(text_line.kind);
  const Fills fills = span_line_fills(line_style_at(style_set_, style_index), text_line, render_width_);
  if (!admit(added_columns(fills, text_line.kind))) return false;
  span_line(text_line, style_index, fills);
  out_.put('\n');
  return true;
}

[[gnu::noinline]] bool LineWriter::take_table_row(const LaidOutTableRow& row) {
  // Its widths are found once, to count and to place it, or come with it from the
  // layout.
  const TableRowMeasure columns = row.measure ? *row.measure : table_row_columns(row);
  const std::size_t outer_fill =
      tables_stay_ ? 0 : outer_left_fill(render_width_, columns.width, style_set_.table_border.alignment);
  if (!admit(outer_fill + columns.added)) return false;
  table_row(row, outer_fill);
  return true;
}

[[gnu::noinline]] bool LineWriter::take_table_rule(const LaidOutTableRule& rule) {
  // A rule like the one before it, as a run of lines of a lone "|" makes, is
  // counted and placed as that one was and copied whole.
  if (rule.position != last_rule_.position || rule.widths != last_rule_.widths || last_rule_.bytes.empty()) {
    remember_rule(rule);
  }
  return take_last_rule_again();
}

inline bool LineWriter::take_last_rule_again() {
  if (!admit(last_rule_.outer_fill + last_rule_.added_columns)) return false;
  if (last_rule_.outer_fill != 0) put_fill(out_, styles_.blank(), last_rule_.outer_fill);
  if (last_rule_.fits()) {
    char* to = out_.reserve(WrittenRule::PADDED);
    std::memcpy(to, last_rule_.padded.data(), WrittenRule::PADDED);
    out_.commit(to + last_rule_.bytes.size());
  } else {
    out_.put(last_rule_.bytes);
  }
  return true;
}

[[gnu::noinline]] bool LineWriter::take_horizontal_rule() {
  // It spans the whole render width.
  if (!admit(render_width_)) return false;
  put_glyphs(out_, horizontal_rule_, horizontal_rule_glyph_.view(), render_width_);
  out_.put('\n');
  return true;
}

// Inlined into take_span_line(), its one caller: the most common line pays for
// one call fewer.
[[gnu::always_inline]] inline void LineWriter::span_line(const LaidOutSpanLine& span_line,
                                                         std::size_t style_index, const Fills& fills) {
  const LineSequences& sequences = styles_.of(style_index);
  if (fills.outer_left != 0) put_fill(out_, styles_.blank(), fills.outer_left);
  if (fills.inner_left != 0) put_fill(out_, sequences.fill, fills.inner_left);
  if (prefix_width(span_line.kind) != 0) prefix(span_line.kind);
  // Only a wrapped line has runs, and never a table cell.
  if (span_line.runs == 0) {
    spans(span_line, sequences);
  } else if (!sequences.spans_padded) [[unlikely]] {
    put_each_piece_with_runs(span_line, sequences);
  } else if (span_line.may_hold_controls && out_.controls() == TextControls::Possible) {
    spans_with_runs<true>(span_line, sequences);
  } else {
    spans_with_runs<false>(span_line, sequences);
  }
  if (fills.inner_right != 0) put_fill(out_, sequences.fill, fills.inner_right);
}

void LineWriter::spans(const LaidOutSpanLine& span_line, const LineSequences& sequences) {
  const std::vector<Span>& spans = span_line.spans;
  // Empty table cells and blank list items are common: they cost no call.
  if (spans.empty()) return;
  if (!sequences.spans_padded) [[unlikely]] {
    put_each_piece(out_, styles_, spans, sequences);
    return;
  }
  if (span_line.may_hold_controls && out_.controls() == TextControls::Possible) {
    this->spans<true>(spans.data(), spans.data() + spans.size(), sequences);
  } else {
    this->spans<false>(spans.data(), spans.data() + spans.size(), sequences);
  }
}

template <bool LookAtTexts>
void LineWriter::spans(const Span* next, const Span* end, const LineSequences& sequences) {
  // Pieces are written straight into room checked once for many of them; their
  // sequences are known to fit their padded copies. A piece longer than a medium
  // copy, or whose text must be looked at and holds something that is not written
  // as it stands, goes the long way, and the rest of the line starts over after it.
  constexpr std::size_t PIECE_MOST = OutputBuffer::MEDIUM_PIECE_MOST;
  constexpr std::size_t PIECES_PER_CHECK = OutputBuffer::BUFFER_SIZE / PIECE_MOST / 2;
  while (next != end) {
    const Span* checked_end = next + std::min(static_cast<std::size_t>(end - next), PIECES_PER_CHECK);
    char* to = out_.reserve(PIECE_MOST * static_cast<std::size_t>(checked_end - next));
    for (; next != checked_end; ++next) {
      const Sequences& piece = styles_.span(sequences, *next);
      const std::string_view text = next->text;
      if (text.size() > OutputBuffer::MEDIUM_COPY || (LookAtTexts && !out_.written_as_it_stands(text)))
          [[unlikely]] {
        break;
      }
      to = OutputBuffer::write_medium_piece(to, piece.opening, text, piece.closing);
    }
    out_.commit(to);
    if (next != checked_end) {
      const Sequences& piece = styles_.span(sequences, *next);
      if (LookAtTexts) {
        put_text_piece(out_, piece, next->text);
      } else {
        put_clean_piece(out_, piece, next->text);
      }
      ++next;
    }
  }
}

namespace {

// Bit j set where byte j of the `size` bytes at `text` (at most 64) is a blank.
std::uint64_t blank_bits(const char* text, std::size_t size) {
  std::uint64_t blanks = 0;
  if (size < bytes::BLOCK_SIZE) {
    for (std::size_t j = 0; j < size; ++j) blanks |= std::uint64_t{text[j] == ' '} << j;
    return blanks;
  }
  // Blocks from the start, and the one that ends the text over the last of them.
  std::size_t k = 0;
  for (; size - k >= bytes::BLOCK_SIZE; k += bytes::BLOCK_SIZE) {
    blanks |= std::uint64_t{bytes::block_matches<' '>(text + k)} << k;
  }
  if (k != size) {
    const std::size_t last = size - bytes::BLOCK_SIZE;
    blanks |= std::uint64_t{bytes::block_matches<' '>(text + last)} << last;
  }
  return blanks;
}

// Bit j set where a token of `text`, a run, ends at byte j: where a blank follows
// another byte or another byte a blank, and at its end.
std::uint64_t run_token_ends(std::string_view text) {
  const std::size_t size = text.size();
  const std::uint64_t blanks = blank_bits(text.data(), size);
  const std::uint64_t inside = (std::uint64_t{1} << size) - 2;  // bits 1 to size - 1
  return ((blanks ^ (blanks << 1)) & inside) | std::uint64_t{1} << size;
}

// The tokens of a run, each written at `to` by `write_piece(to, token)`, which
// gives its end: a token of a run, at most RUN_MOST bytes, is written between its
// sequences, its text by write_medium_text. Room for RUN_TOKENS_ROOM bytes at `to`
// is enough for them all: each piece reaches no further than a short one (see
// OutputBuffer::SHORT_PIECE_MOST) but for the bytes of its text past a short
// copy, which are fewer than the run's. Gives where the line goes on.
constexpr std::size_t RUN_TOKENS_ROOM = OutputBuffer::SHORT_PIECE_MOST * (RUN_MOST + 1);
static_assert(RUN_MOST <= OutputBuffer::MEDIUM_COPY &&
              RUN_TOKENS_ROOM >= OutputBuffer::SHORT_PIECE_MOST * RUN_MOST + RUN_MOST);

template <typename WritePiece>
[[gnu::always_inline]] inline char* write_run(char* to, std::string_view text,
                                              const WritePiece& write_piece) {
  // A run holds a token at least: the bit of its end is always set.
  std::uint64_t ends = run_token_ends(text);
  // Offsets of at most 64 are kept in 32 bits, where a count of trailing zeros
  // needs no widening.
  unsigned from = 0;
  do {
    const auto end = static_cast<unsigned>(std::countr_zero(ends));
    to = write_piece(to, std::string_view(text.data() + from, end - from));
    from = end;
    ends &= ends - 1;
  } while (ends != 0);
  return to;
}

// Each token of a run, of any length, put on its own.
void put_run_tokens(OutputBuffer& out, const Sequences& piece, std::string_view text) {
  std::size_t from = 0;
  for (std::size_t j = 1; j <= text.size(); ++j) {
    if (j == text.size() || (text[j] == ' ') != (text[j - 1] == ' ')) {
      put_text_piece(out, piece, text.substr(from, j - from));
      from = j;
    }
  }
}

}  // namespace

// The spans of a line with runs, in sequences that fit their padded copies: each
// span and each token of a run written into room checked once a span, enough for
// the most tokens a run holds, however long. A span that is not a run and not
// short, or whose text must be looked at and holds something that is not written
// as it stands, goes the long way.
template <bool LookAtTexts>
void LineWriter::spans_with_runs(const LaidOutSpanLine& span_line, const LineSequences& sequences) {
  constexpr std::size_t ROOM = RUN_TOKENS_ROOM;
  char* to = out_.reserve(ROOM);
  const char* const room_end = out_.room_end();
  std::uint32_t runs = span_line.runs;
  for (const Span& span : span_line.spans) {
    const bool run = (runs & 1) != 0;
    runs >>= 1;
    if (static_cast<std::size_t>(room_end - to) < ROOM) [[unlikely]] {
      out_.commit(to);
      to = out_.reserve(ROOM);
    }
    const Sequences& piece = styles_.span(sequences, span);
    const std::string_view text = span.text;
    if (run && text.size() <= RUN_MOST) {
      // Every token of a run shares its sequences: most openings, and every
      // closing, are held for all of them.
      if (HeldSequence::holds(piece.opening)) [[likely]] {
        const HeldSequence opening(piece.opening);
        const HeldSequence closing(piece.closing);
        to = write_run(to, text, [&](char* at, std::string_view token) {
          return closing.write(OutputBuffer::write_medium_text(opening.write(at), token));
        });
      } else {
        to = write_run(to, text, [&](char* at, std::string_view token) {
          at = OutputBuffer::write_padded(at, piece.opening);
          return OutputBuffer::write_padded(OutputBuffer::write_medium_text(at, token), piece.closing);
        });
      }
      continue;
    }
    if (run || text.size() > OutputBuffer::MEDIUM_COPY || (LookAtTexts && !out_.written_as_it_stands(text)))
        [[unlikely]] {
      out_.commit(to);
      if (run) {
        put_run_tokens(out_, piece, text);
      } else {
        put_text_piece(out_, piece, text);
      }
      to = out_.reserve(ROOM);
      continue;
    }
    to = OutputBuffer::write_medium_piece(to, piece.opening, text, piece.closing);
  }
  out_.commit(to);
}

// The spans of a line with runs in sequences that do not all fit their padded
// copies, each piece put on its own.
void LineWriter::put_each_piece_with_runs(const LaidOutSpanLine& span_line, const LineSequences& sequences) {
  std::uint32_t runs = span_line.runs;
  for (const Span& span : span_line.spans) {
    const Sequences& piece = styles_.span(sequences, span);
    if ((runs & 1) != 0) {
      put_run_tokens(out_, piece, span.text);
    } else {
      put_text_piece(out_, piece, span.text);
    }
    runs >>= 1;
  }
}

void LineWriter::prefix(LineKind kind) {
  if (kind.tag == LineKind::ListItem) {
    if (kind.depth() < EncodedStyles::LIST_DEPTHS) {
      out_.put(styles_.list_prefix(kind.depth()));
      return;
    }
    // Depths without a ready-made prefix are built piece by piece: one blank per level, the
    // bullet, one blank. The columns must agree with prefix_width, by which added_columns counts
    // them.
    for (std::size_t i = 0; i < kind.depth(); ++i) out_.put(styles_.blank_piece());
    out_.put(styles_.bullet());
    out_.put(styles_.blank_piece());
  } else if (kind.tag == LineKind::Quote) {
    out_.put(styles_.quote_prefix());
  }
}

// A cell of one short span whose text needs no look, the most common cell of all, is
// written in the row's room: the call and the loop of spans() would cost more than
// its piece. Its span, or null for any other cell. The cell's sequences are known to
// fit their padded copies.
[[gnu::always_inline]] inline const Span* LineWriter::lone_short_span(const LaidOutSpanLine& cell) const {
  if (cell.spans.size() != 1 || prefix_width(cell.kind) != 0 ||
      (cell.may_hold_controls && out_.controls() == TextControls::Possible)) {
    return nullptr;
  }
  const Span& span = cell.spans.front();
  return span.text.size() <= OutputBuffer::SHORT_COPY ? &span : nullptr;
}

[[gnu::noinline]] const LineSequences* LineWriter::find_cell_sequences(std::size_t style_index) {
  const LineSequences& sequences = styles_.of(style_index);
  if (!sequences.spans_padded || !sequences.fill.padded || !styles_.vertical_border().fits()) return nullptr;
  cell_sequences_[style_index] = &sequences;
  return &sequences;
}

// A cell that is not written in the row's room at `to`, each piece put on its own.
// Gives the room checked anew after it.
[[gnu::noinline]] char* LineWriter::put_cell(char* to, const LaidOutSpanLine& cell) {
  out_.commit(to);
  const LineSequences& sequences = styles_.of(line_style_index(cell.kind));
  const Fills fills = justification_fills(cell);
  out_.put(styles_.vertical_border());
  if (fills.inner_left != 0) put_fill(out_, sequences.fill, fills.inner_left);
  if (prefix_width(cell.kind) != 0) prefix(cell.kind);
  spans(cell, sequences);
  if (fills.inner_right != 0) put_fill(out_, sequences.fill, fills.inner_right);
  return out_.reserve(ROW_ROOM);
}

// A fill of up to FillMost blanks between the sequences of `fill`, which fit their
// padded copies, at `to`, which must have room for the sequences and FillMost
// blanks: the blanks are one fixed-size copy of FillMost of them, of which
// `columns` stay. Gives its end.
template <std::size_t FillMost>
char* write_cell_fill(char* to, const Sequences& fill, std::size_t columns) {
  if constexpr (FillMost <= OutputBuffer::SHORT_COPY) {
    return OutputBuffer::write_short_fill(to, fill.opening, columns, fill.closing);
  } else {
    static constexpr std::array<char, FillMost> BLANKS = [] {
      std::array<char, FillMost> blanks{};
      blanks.fill(' ');
      return blanks;
    }();
    to = OutputBuffer::write_padded(to, fill.opening);
    std::memcpy(to, BLANKS.data(), FillMost);
    return OutputBuffer::write_padded(to + columns, fill.closing);
  }
}

// A table cell whose fills are at most FillMost columns each, into the row's room
// at `to`, which has that of `cells_left` more cells: its border, fills and text.
// A cell of one short span has its text put there too; any other, after that
// room, which is then checked anew. Gives where the row goes on.
template <std::size_t FillMost>
[[gnu::always_inline]] inline char* LineWriter::cell_in_room(char* to, const LaidOutSpanLine& cell,
                                                             const LineSequences& sequences,
                                                             const Fills& fills, std::size_t& cells_left) {
  to = OutputBuffer::write_whole(to, styles_.vertical_border());
  if (fills.inner_left != 0) to = write_cell_fill<FillMost>(to, sequences.fill, fills.inner_left);
  if (const Span* lone = lone_short_span(cell)) {
    const Sequences& piece = styles_.span(sequences, *lone);
    to = OutputBuffer::write_short_piece(to, piece.opening, lone->text, piece.closing);
  } else if (!cell.spans.empty() || prefix_width(cell.kind) != 0) {
    // An empty cell, as common as any, has no text to put.
    out_.commit(to);
    if (prefix_width(cell.kind) != 0) prefix(cell.kind);
    spans(cell, sequences);
    // The room of one cell is kept for the rest of this one.
    to = out_.reserve(ROW_ROOM);
    cells_left = CELLS_PER_CHECK - 1;
  }
  if (fills.inner_right != 0) to = write_cell_fill<FillMost>(to, sequences.fill, fills.inner_right);
  return to;
}

// Inlined into take_table_row(), its one caller: a row pays for one call fewer.
[[gnu::always_inline]] inline void LineWriter::table_row(const LaidOutTableRow& row, std::size_t outer_fill) {
  if (outer_fill != 0) put_fill(out_, styles_.blank(), outer_fill);
  // A cell is filled by its justification alone (see span_line_fills) and is never
  // moved as a blank line is: one without justification has no fills to write.
  // Each cell is its border, its fills and its text; the row ends with a border and
  // the line feed. A cell whose sequences fit their padded copies and whose fills
  // are at most WIDE_FILL_MOST columns, as nearly every cell's, goes into room
  // checked once for many cells (see cell_in_room). Any other cell is put piece by
  // piece.
  char* to = out_.reserve(ROW_ROOM);
  std::size_t cells_left = CELLS_PER_CHECK;
  for (const LaidOutSpanLine& cell : row.cells) {
    if (cells_left == 0) [[unlikely]] {
      out_.commit(to);
      to = out_.reserve(ROW_ROOM);
      cells_left = CELLS_PER_CHECK;
    }
    --cells_left;
    const std::size_t style_index = line_style_index(cell.kind);
    const LineSequences* sequences = cell_sequences_[style_index];
    if (sequences == nullptr) [[unlikely]] {
      sequences = find_cell_sequences(style_index);
      if (sequences == nullptr) {
        to = put_cell(to, cell);
        cells_left = CELLS_PER_CHECK;
        continue;
      }
    }
    // Both fills are short, or at least no wider than the room, when what they
    // share is.
    const std::size_t free = justification_free(cell);
    if (free <= OutputBuffer::SHORT_COPY) [[likely]] {
      const Fills fills = free == 0 ? Fills{} : split_free(free, cell.justification->alignment);
      to = cell_in_room<OutputBuffer::SHORT_COPY>(to, cell, *sequences, fills, cells_left);
    } else if (free <= WIDE_FILL_MOST) {
      const Fills fills = split_free(free, cell.justification->alignment);
      to = cell_in_room<WIDE_FILL_MOST>(to, cell, *sequences, fills, cells_left);
    } else {
      to = put_cell(to, cell);
      cells_left = CELLS_PER_CHECK;
    }
  }
  to = OutputBuffer::write_whole(to, styles_.vertical_border());
  *to++ = '\n';
  out_.commit(to);
}

// Kept out of line: most rules are copied.
[[gnu::noinline]] void LineWriter::remember_rule(const LaidOutTableRule& rule) {
  last_rule_.position = rule.position;
  last_rule_.widths = rule.widths;
  // Its width is found once, to count and to place it.
  const std::size_t width = table_rule_width(rule);
  last_rule_.outer_fill = outer_left_fill(render_width_, width, style_set_.table_border.alignment);
  last_rule_.added_columns = table_rule_added_columns(rule, width);
  last_rule_.bytes.clear();
  append_rule(last_rule_.bytes, styles_.border(), rule);
  if (last_rule_.fits())
    std::memcpy(last_rule_.padded.data(), last_rule_.bytes.data(), last_rule_.bytes.size());
}

}  // namespace velmark
