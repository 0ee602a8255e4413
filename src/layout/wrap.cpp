#include "layout/wrap.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "layout/display_width.h"
#include "text/byte_blocks.h"
#include "text/utf8.h"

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
// inside code) and below DEL. Words are short, so sixteen bytes are looked at a time
// wherever the text has that many left, even past `end`.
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

// Reads the tokens of a span list in order, one a call: runs of characters of one
// span, all blank or all not, cut where the next character would take the run past
// `max_width` columns. A single wider character is a run of its own.
class TokenReader {
 public:
  TokenReader(std::span<const Span> spans, std::size_t max_width) : spans_(spans), max_width_(max_width) {}

  // The usual tokens, a word of plain text and the single blank after it, are found
  // here without measuring a character; the rest take the general road.
  [[gnu::always_inline]] bool next(WrapToken& token) {
    if (index_ < spans_.size() && !spans_[index_].code && pos_ < spans_[index_].text.size()) {
      const std::string_view text = spans_[index_].text;
      const char* const at = text.data() + pos_;
      const std::size_t left = text.size() - pos_;
      if (at[0] == ' ' && (left == 1 || is_visible_ascii(at[1], false))) {
        token = {1, pos_, pos_ + 1, index_, true};
        ++pos_;
        return true;
      }
      // A word that ends at a blank or at the end of the span within sixteen bytes,
      // and fits. The end counts as a stop.
      std::size_t length = 0;
      if (left >= bytes::BLOCK_SIZE) {
        length = static_cast<std::size_t>(
            std::countr_zero(bytes::block_outside_ascii<0x21>(at) | (1u << bytes::BLOCK_SIZE)));
      } else {
        while (length < left && is_visible_ascii(at[length], false)) ++length;
      }
      if (length != 0 && length <= max_width_ &&
          (length == left || (length < bytes::BLOCK_SIZE && at[length] == ' '))) {
        token = {length, pos_, pos_ + length, index_, false};
        pos_ += length;
        return true;
      }
    }
    return next_in_general(token);
  }

 private:
  [[gnu::noinline]] bool next_in_general(WrapToken& token) {
    while (index_ < spans_.size() && pos_ == spans_[index_].text.size()) {
      ++index_;
      pos_ = 0;
    }
    if (index_ == spans_.size()) return false;
    const Span& span = spans_[index_];
    const std::string_view text = span.text;
    const bool code = span.code;
    std::size_t pos = pos_;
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
      if (!blank) {
        // A run of visible ASCII, one column a character, extends a word while it
        // fits; a lone wide character can already exceed the maximum.
        const std::size_t room = width < max_width_ ? max_width_ - width : 0;
        const std::size_t run_end =
            visible_ascii_run_end(text, pos, pos + std::min(room, text.size() - pos), code);
        width += run_end - pos;
        pos = run_end;
        // Visible ASCII that is left over did not fit; a space is a blank.
        if (pos == text.size() || is_visible_ascii(text[pos], code) || (!code && text[pos] == ' ')) break;
      } else if (is_visible_ascii(text[pos], false)) {
        break;
      }
      const MeasuredChar c = measure_char(text, pos);
      if ((!code && c.white_space) != blank || width + c.width > max_width_) break;
      width += c.width;
      pos += c.length;
    }
    token.blank = blank;
    token.width = width;
    token.start = pos_;
    token.end = pos;
    token.span = index_;
    pos_ = pos;
    return true;
  }

  std::span<const Span> spans_;
  std::size_t max_width_;
  std::size_t index_ = 0;
  std::size_t pos_ = 0;
};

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
  piece.spans.assign(1, spans.front());
  piece.kind = line.kind;
  piece.justification = line.justification;
  piece.visible_width = first_width;
  sink.take(piece);
  piece.spans.assign(1, spans.back());
  piece.kind = continuation_kind(line.kind);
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
  TokenReader reader(spans, max_width);
  for (WrapToken token; reader.next(token);) tokens.push_back(token);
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

void wrap_span_line(const LaidOutSpanLine& line, std::size_t width, LaidOutSpanLine& piece, PieceSink& sink) {
  if (try_two_part_split(line, width, piece, sink)) return;

  const std::size_t first = prefix_width(line.kind);
  const std::size_t max_token_width = first > width ? NO_TOKEN_LIMIT : width - first;
  const LineKind follow_kind = continuation_kind(line.kind);
  const std::size_t follow = follow_prefix(line.kind);

  piece.spans.clear();
  piece.kind = line.kind;
  piece.justification = line.justification;
  piece.visible_width = first;
  TokenReader reader(line.spans, max_token_width);
  for (WrapToken token; reader.next(token);) {
    if (piece.visible_width + token.width > width) {
      // A blank token that overflows is the break itself and is dropped; any other
      // opens the next piece, whatever its width.
      if (token.blank) continue;
      sink.take(piece);
      piece.spans.clear();
      piece.kind = follow_kind;
      piece.visible_width = follow;
    }
    Span part = line.spans[token.span];
    part.text = std::string_view(part.text.data() + token.start, token.end - token.start);
    piece.spans.push_back(part);
    piece.visible_width += token.width;
  }
  sink.take(piece);
}

}  // namespace velmark
