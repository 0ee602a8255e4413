// The escape sequences of a style set, encoded once per writer and looked up for
// every piece it writes, and the rules that pick a span's style.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "markdown/document.h"
#include "output/escape.h"
#include "output/output_buffer.h"
#include "style/style.h"

namespace velmark {

// A span of exactly this text is written in the style set's ellipsis style.
inline constexpr std::string_view ELLIPSIS = "\u2026";  // …

// A table's vertical border glyph.
inline constexpr std::string_view VERTICAL = "\u2502";  // │

// The line styles a span line can start from, by index: the paragraph style 0,
// the code block style 1, header levels 1 to 8 at 2 to 9.
inline constexpr std::size_t SPAN_LINE_STYLES = HeaderStyles::LEVELS + 2;

// The index of the line style a span line of `kind` starts from; headers of level
// 9 or more (and 0) fall back to the paragraph style.
constexpr std::size_t line_style_index(LineKind kind) {
  switch (kind.tag) {
    case LineKind::Header:
      return kind.level >= 1 && kind.level <= HeaderStyles::LEVELS ? 1 + std::size_t{kind.level} : 0;
    case LineKind::Code:
      return 1;
    case LineKind::Paragraph:
    case LineKind::ListItem:
    case LineKind::Quote:
      break;
  }
  return 0;
}

// The line style at `index` (see line_style_index).
[[nodiscard]] inline const LineStyle& line_style_at(const StyleSet& style_set, std::size_t index) {
  if (index == 0) return style_set.paragraph;
  if (index == 1) return style_set.code_block;
  return style_set.headers[index - 1];
}

// The line style a span line of `kind` starts from.
[[nodiscard]] inline const LineStyle& line_style(const StyleSet& style_set, LineKind kind) {
  return line_style_at(style_set, line_style_index(kind));
}

// The style one span is written in: `ellipsis` alone for a span that is exactly
// "…", else the line style overlaid with italic, strikeout, bold and inline_code,
// in that order, for the flags the span has.
[[nodiscard]] TextStyle span_style(const StyleSet& style_set, const LineStyle& line_style, const Span& span);

// The glyph repeated `n` times, in the glyph's style.
[[nodiscard]] RepeatedPiece repeat_glyph(const StyledGlyph& styled_glyph, std::size_t n);

struct Sequences {
  Sequences(Sequence opening_sequence, ClosingSequence closing_sequence)
      : opening(std::move(opening_sequence)),
        closing(std::move(closing_sequence)),
        padded(opening.fits() && closing.fits()) {}

  Sequence opening;
  ClosingSequence closing;
  // Whether both fit their padded copies, for OutputBuffer::write_short_piece.
  bool padded;
};

// The opening and closing sequences of `style`.
[[nodiscard]] Sequences encode(const TextStyle& style);

// The span flags as an index: bold, italic, inline code and strikeout, bits 0 to 3.
inline constexpr std::size_t FLAG_COMBINATIONS = 16;

// The four flags lie side by side, a byte each and each 0 or 1, so they are read as
// one 32-bit word and gathered into its top byte by one multiplication: each flag
// is shifted to byte 3 and to its bit there, and no lower byte sums past 255.
static_assert(sizeof(bool) == 1 && offsetof(Span, italic) == offsetof(Span, bold) + 1 &&
              offsetof(Span, code) == offsetof(Span, bold) + 2 &&
              offsetof(Span, strikeout) == offsetof(Span, bold) + 3);

inline std::size_t flag_index(const Span& span) {
  std::uint32_t flags = 0;
  std::memcpy(&flags, reinterpret_cast<const unsigned char*>(&span) + offsetof(Span, bold), sizeof flags);
  if constexpr (std::endian::native == std::endian::little) {
    return (flags * 0x01020408U) >> 24;
  } else {
    return std::size_t{span.bold} | std::size_t{span.italic} << 1 | std::size_t{span.code} << 2 |
           std::size_t{span.strikeout} << 3;
  }
}

// The flags of a span whose flag_index is `index`.
[[nodiscard]] Span span_with_flags(std::size_t index);

// The sequences of one line style: its spans', by flag_index, and its fills'.
struct LineSequences {
  std::array<Sequences, FLAG_COMBINATIONS> spans;
  Sequences fill;
  // Whether the sequences of every span fit their padded copies, the ellipsis's
  // too: then a line in this style is written without a look at each piece's.
  bool spans_padded = false;
};

// The sequences of every style a writer uses: the fixed ones made at once, those of
// a line style's spans and fills when a line of that style is first written.
class EncodedStyles {
 public:
  // List items nest 0 to 3 deep; their prefixes are made once.
  static constexpr std::size_t LIST_DEPTHS = 4;

  explicit EncodedStyles(const StyleSet& style_set);

  // The sequences of lines in the line style at `index` (see line_style_index),
  // found once per line.
  const LineSequences& of(std::size_t index) {
    std::unique_ptr<LineSequences>& entry = lines_[index];
    if (!entry) [[unlikely]]
      entry = encode_line(line_style_at(style_set_, index));
    return *entry;
  }

  // The sequences of `span` in a line whose sequences are `line`. Runs once per
  // span: a span of exactly "…" takes the ellipsis style instead.
  const Sequences& span(const LineSequences& line, const Span& span) const {
    if (span.text.size() == ELLIPSIS.size() && span.text == ELLIPSIS) [[unlikely]] {
      return ellipsis_;
    }
    return line.spans[flag_index(span)];
  }

  const Sequences& blank() const { return blank_; }
  const Sequences& border() const { return border_; }
  // A table's vertical border, "│" in the border style, whole.
  const BorderSequence& vertical_border() const { return vertical_border_; }
  // The pieces of a list item's prefix: a blank piece per level of depth, the
  // bullet, a blank piece; list_prefix gives them whole for a depth below
  // LIST_DEPTHS. A quote's prefix is its mark and a blank piece.
  std::string_view blank_piece() const { return blank_piece_; }
  std::string_view bullet() const { return bullet_; }
  std::string_view list_prefix(std::size_t depth) const { return list_prefixes_[depth]; }
  std::string_view quote_prefix() const { return quote_prefix_; }

 private:
  [[nodiscard]] std::unique_ptr<LineSequences> encode_line(const LineStyle& line) const;

  const StyleSet& style_set_;
  Sequences blank_;
  Sequences border_;
  Sequences ellipsis_;
  BorderSequence vertical_border_;
  std::string blank_piece_;
  std::string bullet_;
  std::array<std::string, LIST_DEPTHS> list_prefixes_;
  std::string quote_prefix_;
  std::array<std::unique_ptr<LineSequences>, SPAN_LINE_STYLES> lines_;
};

}  // namespace velmark
