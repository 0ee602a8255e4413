#include "layout/wrap.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>

#include "layout/display_width.h"
#include "text/byte_blocks.h"
#include "text/utf8.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmark {
namespace {

// One character's length, columns and white-space property. ASCII, nearly all of a
// README, is answered here without decoding or a table look-up.
struct MeasuredChar {
  std::size_t length;
  std::size_t width;
  bool white_space;
};

// The characters past ASCII, decoded; kept out of line so that the ASCII answer
// stays small enough to inline everywhere.
[[gnu::noinline]] MeasuredChar measure_non_ascii(std::string_view text, std::size_t pos) {
  const DecodedChar c = decode_utf8(text, pos);
  return {c.length, static_cast<std::size_t>(codepoint_width(c.value)), is_white_space(c.value)};
}

inline MeasuredChar measure_char(std::string_view text, std::size_t pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    return {1, static_cast<std::size_t>(ascii_width(byte)), byte == ' ' || (byte >= '\t' && byte <= '\r')};
  }
  return measure_non_ascii(text, pos);
}

// A one-column ASCII character that is never blank: a space counts only inside code.
inline bool is_visible_ascii(char byte, bool code) {
  const auto b = static_cast<unsigned char>(byte);
  return (b > 0x20 && b < 0x7F) || (code && b == 0x20);
}

// The end of the run of one-column ASCII characters that are never blank, starting
// at `pos` and ending at `end` at the latest: bytes above the blank (the blank too,
// inside code) and below DEL. Sixteen bytes are looked at a time wherever the text
// has that many left, even where they reach past `end`.
std::size_t visible_ascii_run_end(std::string_view text, std::size_t pos, std::size_t end, bool code) {
  const char* const data = text.data();
  while (text.size() - pos >= bytes::BLOCK_SIZE) {
    const unsigned invisible =
        code ? bytes::block_outside_ascii<0x20>(data + pos) : bytes::block_outside_ascii<0x21>(data + pos);
    if (invisible != 0) return std::min(end, pos + static_cast<std::size_t>(std::countr_zero(invisible)));
    pos += bytes::BLOCK_SIZE;
    if (pos >= end) return end;
  }
  const unsigned char lowest = code ? 0x20 : 0x21;
  while (pos < end) {
    const auto byte = static_cast<unsigned char>(data[pos]);
    if (byte < lowest || byte >= 0x7F) break;
    ++pos;
  }
  return pos;
}

// Where a token that starts at a given position ends, and what it is.
struct TokenEnd {
  std::size_t end;    // byte offset, exclusive
  std::size_t width;  // display columns
  bool blank;
};

// The token of `text` (a span's, inline code when `code`) that starts at `pos`: a
// run of characters all blank or all not, cut where the next character would take
// it past `max_width` columns. The first character always belongs to it, so a single
// wider character is a token of its own.
[[gnu::noinline]] TokenEnd read_token_in_general(std::string_view text, bool code, std::size_t pos,
                                                 std::size_t max_width) {
  std::size_t width = 1;
  bool blank = false;
  if (is_visible_ascii(text[pos], code)) {
    ++pos;
  } else {
    const MeasuredChar first = measure_char(text, pos);
    blank = !code && first.white_space;
    width = first.width;
    pos += first.length;
  }
  while (pos < text.size()) {
    if (!blank && is_visible_ascii(text[pos], code)) {
      // A run of visible ASCII, one column a character, extends a word while it
      // fits; a lone wide character can already exceed the maximum.
      const std::size_t room = width < max_width ? max_width - width : 0;
      const std::size_t run_end =
          visible_ascii_run_end(text, pos, pos + std::min(room, text.size() - pos), code);
      width += run_end - pos;
      pos = run_end;
      // Visible ASCII that is left over did not fit; a space is a blank.
      if (pos == text.size() || is_visible_ascii(text[pos], code) || (!code && text[pos] == ' ')) break;
    } else if (blank && is_visible_ascii(text[pos], false)) {
      break;
    }
    const MeasuredChar c = measure_char(text, pos);
    if ((!code && c.white_space) != blank || width + c.width > max_width) break;
    width += c.width;
    pos += c.length;
  }
  return {pos, width, blank};
}

// read_token_in_general, with the usual tokens found here without measuring a
// character: a word (in inline code, a run of printable ASCII, blanks included) that
// ends at the end of the span or, in plain text, at a blank within sixteen bytes and
// fits; a word cut by the maximum; and the single blank before the next word.
// Inlined: it runs once per word and per blank.
[[gnu::always_inline]] inline TokenEnd read_token(std::string_view text, bool code, std::size_t pos,
                                                  std::size_t max_width) {
  const char* const at = text.data() + pos;
  const std::size_t left = text.size() - pos;
  if (!code && at[0] == ' ' && (left == 1 || is_visible_ascii(at[1], false))) return {pos + 1, 1, true};
  std::size_t length = 0;
  if (left >= bytes::BLOCK_SIZE) {
    const unsigned others =
        code ? bytes::block_outside_ascii<0x20>(at) : bytes::block_outside_ascii<0x21>(at);
    length = static_cast<std::size_t>(std::countr_zero(others | (1u << bytes::BLOCK_SIZE)));
  } else {
    while (length < left && is_visible_ascii(at[length], code)) ++length;
  }
  // A token holds its first character, however small the maximum.
  const std::size_t most = std::max<std::size_t>(max_width, 1);
  if (length > most) return {pos + most, most, false};
  if (length != 0 && (length == left || (!code && length < bytes::BLOCK_SIZE && at[length] == ' '))) {
    return {pos + length, length, false};
  }
  return read_token_in_general(text, code, pos, max_width);
}

// A token as the loops below hand it on: its text, a view into its span's, its
// columns and its kind.
struct TokenText {
  const char* data;
  std::size_t size;
  std::size_t width;
  bool blank;
};

// The bytes for_each_plain_token loads at a time, four blocks, and the window of
// them it reads tokens from: one byte less, so that a 64-bit mask has a bit past its
// end. Windows hold a dozen tokens of usual text.
constexpr std::size_t LOADED = 4 * bytes::BLOCK_SIZE;
constexpr std::size_t WINDOW = LOADED - 1;

// Bit j set where byte j of a window is a blank, and where it is neither a blank nor
// visible ASCII.
struct WindowMasks {
  std::uint64_t blanks = 0;
  std::uint64_t others = 0;
};

// The masks of the window that starts `shift` (0 or 1) bytes after `from`, of the
// LOADED bytes there.
inline WindowMasks window_masks(const char* from, unsigned shift) {
  WindowMasks masks;
#if defined(__SSE2__)
  // Each block loaded once for both masks; the bytes that are blanks or visible
  // ASCII are gathered, and the others are the rest, found once for the window.
  // One added to such a byte gives 0x21 to 0x7F, above 0x20 as a signed byte (see
  // bytes::block_outside_ascii).
  std::uint64_t inside = 0;
  for (std::size_t k = 0; k < LOADED; k += bytes::BLOCK_SIZE) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + k));
    const __m128i blanks = _mm_cmpeq_epi8(block, _mm_set1_epi8(' '));
    const __m128i printable = _mm_cmpgt_epi8(_mm_add_epi8(block, _mm_set1_epi8(1)), _mm_set1_epi8(0x20));
    masks.blanks |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(blanks))} << k;
    inside |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(printable))} << k;
  }
  masks.others = ~inside;
#else
  for (std::size_t k = 0; k < LOADED; k += bytes::BLOCK_SIZE) {
    masks.blanks |= std::uint64_t{bytes::block_matches<' '>(from + k)} << k;
    masks.others |= std::uint64_t{bytes::block_outside_ascii<0x20>(from + k)} << k;
  }
#endif
  constexpr std::uint64_t in_window = (std::uint64_t{1} << WINDOW) - 1;
  masks.blanks = (masks.blanks >> shift) & in_window;
  masks.others = (masks.others >> shift) & in_window;
  return masks;
}

// The tokens of `span`, plain text of at least LOADED bytes, passed to take as
// for_each_token does.
// From the masks of a window the places follow where a token of either kind gives
// way to the other, and every token that starts and ends before the window's first
// other byte is read from them with a shift and a count. The last window is the one
// that ends the span, so that it holds the tokens that end there. A token that runs
// on past a window is looked at again in a window that starts with it; one the masks
// cannot tell (it starts or ends at another byte, or fills a window) goes to
// read_token_in_general.
template <typename Take>
[[gnu::always_inline]] inline void for_each_plain_token(const Span& span, std::size_t index,
                                                        std::size_t max_width, Take& take) {
  const std::string_view text = span.text;
  const std::size_t size = text.size();
  const std::size_t last_base = size - WINDOW;
  // A token holds its first character, however small the maximum.
  const std::size_t most = std::max<std::size_t>(max_width, 1);
  std::size_t pos = 0;
  while (pos < size) {
    const std::size_t base = std::min(pos, last_base);
    // The last window ends the span: its bytes are loaded from one before it.
    const unsigned shift = base == last_base ? 1 : 0;
    const WindowMasks masks = window_masks(text.data() + base - shift, shift);
    const std::uint64_t past = std::uint64_t{1} << WINDOW;
    const auto clean = static_cast<std::size_t>(std::countr_zero(masks.others | past));
    // Bit j set where byte j is of the other kind than byte j - 1, or is the first
    // other byte, or lies past the window.
    const std::uint64_t cuts = (masks.blanks ^ (masks.blanks << 1)) | (std::uint64_t{1} << clean) | past;
    // Tokens that end before `known` end where the masks say: at a change of kind,
    // or at the end of the window that ends the span.
    const std::size_t known = clean == WINDOW && base == last_base ? WINDOW + 1 : clean;
    // Tokens are read by their place in the window alone, the span's offset found
    // again after them.
    const char* const at = text.data() + base;
    std::size_t i = pos - base;
    while (i < clean) {
      // The tokens that end where the masks say and fit the room the taker has left
      // are handed on together, by the bits of their ends, when no maximum can cut
      // them. The token after them is taken as usual, and the room asked again.
      if (most >= WINDOW) {
        std::size_t stop = known - 1;  // the last end a token handed on together may have
        const std::size_t room = take.room();
        if (room < stop - i) stop = i + room;
        // Bits i + 1 to stop (at most WINDOW, so the shift stays within the word).
        const std::uint64_t ends = cuts & ~((std::uint64_t{2} << i) - 1) & ((std::uint64_t{2} << stop) - 1);
        if (ends != 0) {
          take.fitting_run(at, i, ends, masks.blanks, span, index);
          i = static_cast<std::size_t>(std::bit_width(ends)) - 1;
          if (i >= clean) break;
        }
      }
      const std::size_t next = i + 1 + static_cast<std::size_t>(std::countr_zero(cuts >> (i + 1)));
      std::size_t run = next - i;
      if (run > most) {
        run = most;
      } else if (next >= known) {
        break;
      }
      take(TokenText{at + i, run, run, ((masks.blanks >> i) & 1) != 0}, span, index);
      i += run;
    }
    pos = base + i;
    if (pos == size) return;
    // A token that starts after the first byte of a window of only blanks and visible
    // ASCII and reaches its end is read again in a window that starts with it.
    if (i != 0 && clean == WINDOW) continue;
    const TokenEnd token = read_token_in_general(text, false, pos, max_width);
    take(TokenText{text.data() + pos, token.end - pos, token.width, token.blank}, span, index);
    pos = token.end;
  }
}

// Hands every token of `spans`, in order, to `take`, with a copy of the token's span,
// which no store can change, and the span's index: split_tokens collects the tokens,
// the breaking loop consumes them as they come, so that a huge word never needs a
// token list of its own. A taker has
//   take(const TokenText&, const Span&, std::size_t index)     any token;
//   take.whole_span(span, max_width)   whether it took all of a span of plain text
//                    shorter than LOADED bytes at once, its tokens not handed on;
//   take.room()      the columns it takes next without a look at them;
//   take.fitting_run(at, from, ends, blanks, span, index)   tokens of no more
//                    columns in all than that room, one column a byte, which it
//                    takes as they are: they start at at + from, and each ends
//                    where the next starts, at the bits of `ends` in turn; bit j
//                    of `blanks` is set where byte j is a blank.
template <typename Take>
[[gnu::always_inline]] inline void for_each_token(std::span<const Span> spans, std::size_t max_width,
                                                  Take&& take) {
  for (std::size_t index = 0; index < spans.size(); ++index) {
    const Span span = spans[index];
    const std::string_view text = span.text;
    if (!span.code && text.size() >= LOADED) {
      for_each_plain_token(span, index, max_width, take);
      continue;
    }
    if (!span.code && take.whole_span(span, max_width)) continue;
    for (std::size_t pos = 0; pos < text.size();) {
      const TokenEnd token = read_token(text, span.code, pos, max_width);
      take(TokenText{text.data() + pos, token.end - pos, token.width, token.blank}, span, index);
      pos = token.end;
    }
  }
}

// Empties `piece` for the next piece of `line`, of kind `kind`: every field a piece
// takes from its line is copied here.
void open_piece(LaidOutSpanLine& piece, const LaidOutSpanLine& line, LineKind kind) {
  piece.spans.clear();
  piece.runs = 0;
  piece.kind = kind;
  piece.may_hold_controls = line.may_hold_controls;
  piece.justification = line.justification;
}

bool is_all_white_space(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedChar c = decode_utf8(text, pos);
    if (!is_white_space(c.value)) return false;
    pos += c.length;
  }
  return true;
}

// The shortcut for «name» + «description» lines: two whole spans, or three when the
// middle one is only white space (it is dropped). Taken only when both ends fit.
// The line's measure holds all its spans, so the description's width is what is
// left of it beside the name and the middle.
bool try_two_part_split(const LaidOutSpanLine& line, std::size_t width, LaidOutSpanLine& piece,
                        PieceSink& sink) {
  const std::vector<Span>& spans = line.spans;
  const bool two_part = spans.size() == 2 || (spans.size() == 3 && is_all_white_space(spans[1].text));
  if (!two_part) return false;
  const std::size_t name_width = display_width(spans.front().text);
  const std::size_t first_width = prefix_width(line.kind) + name_width;
  if (first_width > width) return false;
  const std::size_t middle_width = spans.size() == 3 ? display_width(spans[1].text) : 0;
  const std::size_t last_width = follow_prefix(line.kind) + (line.visible_width - first_width - middle_width);
  if (last_width > width) return false;
  open_piece(piece, line, line.kind);
  piece.spans.push_back(spans.front());
  piece.visible_width = first_width;
  sink.take(piece);
  open_piece(piece, line, continuation_kind(line.kind));
  piece.spans.push_back(spans.back());
  piece.visible_width = last_width;
  sink.take(piece);
  return true;
}

// Collects the pieces into a list.
class PieceList final : public PieceSink {
 public:
  explicit PieceList(std::vector<LaidOutSpanLine>& pieces) : pieces_(pieces) {}
  [[gnu::noinline]] void take(const LaidOutSpanLine& piece) override { pieces_.push_back(piece); }

 private:
  std::vector<LaidOutSpanLine>& pieces_;
};

}  // namespace

std::vector<WrapToken> split_tokens(std::span<const Span> spans, std::size_t max_width) {
  std::vector<WrapToken> tokens;
  struct Collect {
    std::vector<WrapToken>& tokens;
    void operator()(const TokenText& token, const Span& span, std::size_t index) {
      const auto start = static_cast<std::size_t>(token.data - span.text.data());
      tokens.push_back(WrapToken{token.width, start, start + token.size, index, token.blank});
    }
    [[nodiscard]] std::size_t room() const { return std::numeric_limits<std::size_t>::max(); }
    static bool whole_span(const Span& /*span*/, std::size_t /*max_width*/) { return false; }
    void fitting_run(const char* at, std::size_t from, std::uint64_t ends, std::uint64_t blanks,
                     const Span& span, std::size_t index) {
      for (; ends != 0; ends &= ends - 1) {
        const auto end = static_cast<std::size_t>(std::countr_zero(ends));
        (*this)(TokenText{at + from, end - from, end - from, ((blanks >> from) & 1) != 0}, span, index);
        from = end;
      }
    }
  };
  for_each_token(spans, max_width, Collect{tokens});
  return tokens;
}

WrapResult wrap_span_line(const LaidOutSpanLine& line, std::size_t width) {
  if (width < MIN_WRAP_WIDTH) return WidthTooSmall{width};
  std::vector<LaidOutSpanLine> pieces;
  // A piece past the first is nearly always filled to more than half the room, so
  // this is room for every piece of a usual line; the list rarely grows.
  pieces.reserve(2 * line.visible_width / width + 2);
  LaidOutSpanLine piece;
  PieceList list(pieces);
  wrap_span_line(line, width, piece, list);
  return pieces;
}

namespace {

// Whether `text` is blanks only.
bool all_blanks(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

// How the tokens of a line are taken into its pieces: each on its own and compared
// with what is left of the piece; those of a window that fit what is left together,
// a span each; or those together as one run (LaidOutSpanLine::runs) when they are
// more than one and the piece has room for the mark.
enum class Taking : unsigned char { EachToken, Together, AsRuns };

// The pieces of `line`, built one after the other in `piece` and handed to `sink`.
template <Taking How>
class Breaker {
 public:
  Breaker(const LaidOutSpanLine& line, std::size_t width, LaidOutSpanLine& piece, PieceSink& sink)
      : line_(line),
        width_(width),
        piece_(piece),
        sink_(sink),
        follow_kind_(continuation_kind(line.kind)),
        follow_(follow_prefix(line.kind)),
        used_(prefix_width(line.kind)) {
    open_piece(piece_, line_, line_.kind);
  }

  [[nodiscard]] std::size_t room() const {
    if constexpr (How == Taking::EachToken) return 0;
    return used_ < width_ ? width_ - used_ : 0;
  }

  // With runs, a span of 16 to RUN_MOST bytes from the blank to '~' that holds more
  // than one token and fits the piece whole, none of its tokens cut by the maximum,
  // is taken as a run: its tokens would all be taken as they are.
  [[gnu::always_inline]] bool whole_span(const Span& span, std::size_t max_width) {
    if constexpr (How != Taking::AsRuns) return false;
    const std::string_view text = span.text;
    const std::size_t size = text.size();
    if (size < bytes::BLOCK_SIZE || size > RUN_MOST || size > max_width || used_ + size > width_ ||
        piece_.spans.size() >= RUN_MARKS) {
      return false;
    }
    // Blocks from the start, and the one that ends the span over the last of them.
    const char* const data = text.data();
    const std::size_t last = size - bytes::BLOCK_SIZE;
    unsigned others = bytes::block_outside_ascii<0x20>(data + last);
    unsigned blanks = bytes::block_matches<' '>(data + last);
    for (std::size_t k = 0; k < last; k += bytes::BLOCK_SIZE) {
      others |= bytes::block_outside_ascii<0x20>(data + k);
      blanks |= bytes::block_matches<' '>(data + k);
    }
    // A blank and a byte that is not: more than one token.
    if (others != 0 || blanks == 0 || (blanks == 0xFFFF && all_blanks(text))) return false;
    piece_.runs |= std::uint32_t{1} << piece_.spans.size();
    piece_.spans.push_back(span);
    used_ += size;
    return true;
  }

  [[gnu::always_inline]] void fitting_run(const char* at, std::size_t from, std::uint64_t ends,
                                          std::uint64_t /*blanks*/, const Span& span, std::size_t /*index*/) {
    const std::size_t start = from;
    Span part = span;
    if constexpr (How == Taking::AsRuns) {
      const std::size_t count = piece_.spans.size();
      if ((ends & (ends - 1)) != 0 && count < RUN_MARKS) {
        const auto end = static_cast<std::size_t>(std::bit_width(ends)) - 1;
        part.text = std::string_view(at + from, end - from);
        piece_.runs |= std::uint32_t{1} << count;
        piece_.spans.push_back(part);
        used_ += end - from;
        return;
      }
    }
    for (; ends != 0; ends &= ends - 1) {
      const auto end = static_cast<std::size_t>(std::countr_zero(ends));
      part.text = std::string_view(at + from, end - from);
      piece_.spans.push_back(part);
      from = end;
    }
    used_ += from - start;
  }

  [[gnu::always_inline]] void operator()(const TokenText& token, const Span& span, std::size_t /*index*/) {
    if (used_ + token.width > width_) {
      // A blank token that overflows is the break itself and is dropped; any other
      // opens the next piece, whatever its width.
      if (token.blank) return;
      piece_.visible_width = used_;
      sink_.take(piece_);
      open_piece(piece_, line_, follow_kind_);
      used_ = follow_;
    }
    Span part = span;
    part.text = std::string_view(token.data, token.size);
    piece_.spans.push_back(part);
    used_ += token.width;
  }

  // Hands on the last piece.
  void finish() {
    piece_.visible_width = used_;
    sink_.take(piece_);
  }

 private:
  const LaidOutSpanLine& line_;
  std::size_t width_;
  LaidOutSpanLine& piece_;
  PieceSink& sink_;
  LineKind follow_kind_;
  std::size_t follow_;
  std::size_t used_;  // the piece's visible width, kept out of memory
};

template <Taking How>
void break_line(const LaidOutSpanLine& line, std::size_t width, LaidOutSpanLine& piece, PieceSink& sink) {
  if (try_two_part_split(line, width, piece, sink)) return;
  const std::size_t first = prefix_width(line.kind);
  const std::size_t max_token_width = first > width ? NO_TOKEN_LIMIT : width - first;
  Breaker<How> breaker(line, width, piece, sink);
  for_each_token(line.spans, max_token_width, breaker);
  breaker.finish();
}

}  // namespace

// Flattened: the calls inside, the span list's push_back among them, are inlined into
// the token loop. Left alone, the compiler keeps push_back out of line, and a call
// per token costs as much as the token's own work.
[[gnu::flatten]] void wrap_span_line(const LaidOutSpanLine& line, std::size_t width, LaidOutSpanLine& piece,
                                     PieceSink& sink) {
  break_line<Taking::Together>(line, width, piece, sink);
}

[[gnu::flatten]] void wrap_span_line_token_by_token(const LaidOutSpanLine& line, std::size_t width,
                                                    LaidOutSpanLine& piece, PieceSink& sink) {
  break_line<Taking::EachToken>(line, width, piece, sink);
}

[[gnu::flatten]] void wrap_span_line_in_runs(const LaidOutSpanLine& line, std::size_t width,
                                             LaidOutSpanLine& piece, PieceSink& sink) {
  break_line<Taking::AsRuns>(line, width, piece, sink);
}

}  // namespace velmark
