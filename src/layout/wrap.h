// Line wrapping: one laid-out line too wide for its room becomes pieces, each to be
// written as an output line of its own.
//
// Breaking is greedy and word-based. A line of two parts (a bold name and its
// description, say) breaks between the parts when each fits alone; a word wider
// than the room is cut into chunks; list-item continuations are plain paragraph
// lines, quote continuations stay quotes. Pieces are views into the same text as
// the line; nothing is copied.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <variant>
#include <vector>

#include "layout/laid_out.h"
#include "markdown/document.h"

namespace velmark {

// A run of characters from one span, all blank or all not.
struct WrapToken {
  std::size_t width = 0;  // display columns of the run
  std::size_t start = 0;  // byte offsets into the span's text, end exclusive
  std::size_t end = 0;
  std::size_t span = 0;  // index of the span the run comes from; the run has its flags
  bool blank = false;    // white space outside inline code

  friend bool operator==(const WrapToken&, const WrapToken&) = default;
};

// Passed as a maximum token width, cuts runs only at blank/non-blank changes and at
// span ends.
inline constexpr std::size_t NO_TOKEN_LIMIT = std::numeric_limits<std::size_t>::max();

// The narrowest room wrap_span_line accepts.
inline constexpr std::size_t MIN_WRAP_WIDTH = 3;

// The failure of wrap_span_line: the room asked for is below MIN_WRAP_WIDTH.
struct WidthTooSmall {
  std::size_t width = 0;

  friend bool operator==(const WidthTooSmall&, const WidthTooSmall&) = default;
};

// The pieces of a wrapped line (at least one), or the failure.
using WrapResult = std::variant<std::vector<LaidOutSpanLine>, WidthTooSmall>;

// The prefix columns of every piece after the first: a quote repeats its mark, a list
// item's bullet and indentation are not repeated.
constexpr std::size_t follow_prefix(LineKind kind) { return kind.tag == LineKind::Quote ? 2 : 0; }

// The kind of every piece after the first.
constexpr LineKind continuation_kind(LineKind kind) {
  return kind.tag == LineKind::ListItem ? LineKind::paragraph() : kind;
}

// Breaks `line`, whose visible_width is its measure, into pieces no wider than `width`
// where the text allows. Every piece
// keeps the line's justification and has its own visible_width. A single character,
// or a whole word when the first prefix alone exceeds `width`, can still leave a piece
// wider than `width`.
[[nodiscard]] WrapResult wrap_span_line(const LaidOutSpanLine& line, std::size_t width);

// Where the pieces of a wrapped line go, one at a time.
class PieceSink {
 public:
  virtual ~PieceSink() = default;
  // The piece is valid only for the call.
  virtual void take(const LaidOutSpanLine& piece) = 0;
};

// wrap_span_line for a width of at least MIN_WRAP_WIDTH, handing each piece to
// `sink` as it is made. Every piece is built in `piece`, whose span list is reused,
// so a line is wrapped without allocating once that list has grown. `piece` is
// opened afresh for every piece, so a sink that owns it may take its span list.
void wrap_span_line(const LaidOutSpanLine& line, std::size_t width, LaidOutSpanLine& piece, PieceSink& sink);

// The same pieces, each token taken on its own and compared with what is left of the
// piece, where wrap_span_line takes those of a window that fit together: for the
// benchmark that shows the difference.
void wrap_span_line_token_by_token(const LaidOutSpanLine& line, std::size_t width, LaidOutSpanLine& piece,
                                   PieceSink& sink);

// wrap_span_line for the writer: the same pieces, but the tokens of plain text that
// a piece takes together, a run of words and blanks within 63 bytes of the line, and
// a short span of plain text that the piece takes whole, are one span of the piece,
// marked as a run, instead of a span a token.
void wrap_span_line_in_runs(const LaidOutSpanLine& line, std::size_t width, LaidOutSpanLine& piece,
                            PieceSink& sink);

// Cuts `spans` into runs of at most `max_width` columns (a single wider character
// forms a run of its own). Runs never cross a span end and never mix blank and
// non-blank characters.
[[nodiscard]] std::vector<WrapToken> split_tokens(std::span<const Span> spans, std::size_t max_width);

}  // namespace velmark
