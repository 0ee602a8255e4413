#include "layout/wrap.h"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "layout/display_width.h"
#include "text/bytes.h"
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

MeasuredChar measure_char(std::string_view text, std::size_t pos) {
  const auto byte = static_cast<unsigned char>(text[pos]);
  if (byte < 0x80) {
    return {1, static_cast<std::size_t>(ascii_width(byte)), byte == ' ' || (byte >= '\t' && byte <= '\r')};
  }
  const DecodedChar c = decode_utf8(text, pos);
  return {c.length, static_cast<std::size_t>(codepoint_width(c.value)), is_white_space(c.value)};
}

// A one-column ASCII character that is never blank: a space counts only inside code.
bool is_visible_ascii(char byte, bool code) {
  const auto b = static_cast<unsigned char>(byte);
  return (b > 0x20 && b < 0x7F) || (code && b == 0x20);
}

// The end of the run of visible ASCII (see is_visible_ascii) that starts at `pos`,
// at most `end`. Eight bytes are looked at a time: a byte is visible when it lies
// above the blank (or is the blank, inside code) and below DEL.
std::size_t visible_ascii_run_end(std::string_view text, std::size_t pos, std::size_t end, bool code) {
  const unsigned char lowest = code ? 0x20 : 0x21;
  while (end - pos >= bytes::WORD_SIZE) {
    const std::uint64_t invisible = bytes::outside_ascii_bits(bytes::load_word(text.data() + pos), lowest);
    if (invisible != 0) return pos + bytes::first_marked(invisible);
    pos += bytes::WORD_SIZE;
  }
  while (pos < end && is_visible_ascii(text[pos], code)) ++pos;
  return pos;
}

// Calls emit(const WrapToken&) for every token of `spans`, in order. Shared by
// split_tokens and the breaking loop, which consumes tokens as they come so that a
// huge word never needs a token list of its own.
template <typename Emit>
void for_each_token(std::span<const Span> spans, std::size_t max_width, Emit&& emit) {
  for (std::size_t index = 0; index < spans.size(); ++index) {
    const Span& span = spans[index];
    const std::string_view text = span.text;
    WrapToken token;
    bool open = false;
    for (std::size_t pos = 0; pos < text.size();) {
      const MeasuredChar c = measure_char(text, pos);
      const std::size_t width = c.width;
      const bool blank = !span.code && c.white_space;
      if (open && token.blank == blank && token.width + width <= max_width) {
        token.width += width;
        token.end = pos + c.length;
      } else {
        if (open) emit(std::as_const(token));
        token = {width, pos, pos + c.length, index, blank};
        open = true;
      }
      pos += c.length;
      // The same rule, unrolled for a run of visible ASCII that is not white space:
      // one column each, never blank, so it extends a non-blank token while it fits.
      while (!token.blank) {
        // A lone wide character can already exceed the maximum.
        const std::size_t room = token.width < max_width ? max_width - token.width : 0;
        const std::size_t run_end = pos + std::min(room, text.size() - pos);
        pos = visible_ascii_run_end(text, pos, run_end, span.code);
        token.width += pos - token.end;
        token.end = pos;
        // One blank and then visible ASCII, the usual gap between words, make two
        // tokens of one column each whatever the maximum: the same as the general
        // step gives, without measuring either character.
        if (span.code || text.size() - pos < 2 || text[pos] != ' ' ||
            !is_visible_ascii(text[pos + 1], false)) {
          break;
        }
        emit(std::as_const(token));
        emit(WrapToken{1, pos, pos + 1, index, true});
        token = {1, pos + 1, pos + 2, index, false};
        pos += 2;
      }
    }
    if (open) emit(std::as_const(token));
  }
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
bool try_two_part_split(const LaidOutSpanLine& line, std::size_t width, LaidOutSpanLine& piece,
                        PieceSink& sink) {
  const std::vector<Span>& spans = line.spans;
  const bool two_part = spans.size() == 2 || (spans.size() == 3 && is_all_white_space(spans[1].text));
  if (!two_part) return false;
  const std::size_t first_width = prefix_width(line.kind) + display_width(spans.front().text);
  if (first_width > width) return false;
  const std::size_t last_width = follow_prefix(line.kind) + display_width(spans.back().text);
  if (last_width > width) return false;
  piece.spans.assign(1, spans.front());
  piece.kind = line.kind;
  piece.may_hold_controls = line.may_hold_controls;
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
  void take(const LaidOutSpanLine& piece) override { pieces_.push_back(piece); }

 private:
  std::vector<LaidOutSpanLine>& pieces_;
};

}  // namespace

std::vector<WrapToken> split_tokens(std::span<const Span> spans, std::size_t max_width) {
  std::vector<WrapToken> tokens;
  for_each_token(spans, max_width, [&](const WrapToken& token) { tokens.push_back(token); });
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
  piece.may_hold_controls = line.may_hold_controls;
  piece.justification = line.justification;
  piece.visible_width = first;
  const auto append = [&](const Span& span, const WrapToken& token) {
    Span part = span;
    part.text = std::string_view(span.text.data() + token.start, token.end - token.start);
    piece.spans.push_back(part);
    piece.visible_width += token.width;
  };
  // Inlined: it runs once per word and per blank, and as a call it cost as much
  // again in saved registers as its own work.
  for_each_token(
      line.spans, max_token_width, [&](const WrapToken& token) __attribute__((always_inline)) {
        const Span& span = line.spans[token.span];
        if (piece.visible_width + token.width <= width) {
          append(span, token);
        } else if (!token.blank) {
          // The token that overflows opens the next piece whatever its width; a blank
          // one that overflows is the break itself and is dropped.
          sink.take(piece);
          piece.spans.clear();
          piece.kind = follow_kind;
          piece.visible_width = follow;
          append(span, token);
        }
      });
  sink.take(piece);
}

}  // namespace velmark
