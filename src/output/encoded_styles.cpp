/*
 * Turns a style set into ready escape sequences, so that writing a piece takes a lookup instead of
 * an encoding. The constructor makes the fixed sequences and prefixes, while encode_line makes a
 * line style's table when of() first asks for it. Each table entry goes from index to flags
 * through span_with_flags, then through span_style and encode.
 */
#include "output/encoded_styles.h"

#include <algorithm>
#include <utility>

namespace velmark {

namespace {

std::string encode_piece(const StyledGlyph& glyph) {
  std::string bytes;
  write_styled_piece(bytes, repeat_glyph(glyph, 1));
  return bytes;
}

}  // namespace

Sequences encode(const TextStyle& style) {
  std::string opening, closing;
  write_style_opening(opening, style);
  write_style_closing(closing, style);
  return {Sequence(std::move(opening)), ClosingSequence(std::move(closing))};
}

// Members are initialised in the order the class declares them, and later ones read earlier ones:
// vertical_border_ needs border_, and quote_prefix_ needs blank_piece_. The style set is held by
// reference and read again by of(), so it must outlive this object.
EncodedStyles::EncodedStyles(const StyleSet& style_set)
    : style_set_(style_set),
      blank_(encode(style_set.paragraph.text_style)),
      border_(encode(style_set.table_border.text_style)),
      ellipsis_(encode(style_set.ellipsis)),
      vertical_border_(std::string(border_.opening.view()) + std::string(VERTICAL) +
                       std::string(border_.closing.view())),
      blank_piece_(std::string(blank_.opening.view()) + ' ' + std::string(blank_.closing.view())),
      bullet_(encode_piece(style_set.bullet)),
      quote_prefix_(encode_piece(style_set.quote_mark) + blank_piece_) {
  std::string levels;
  for (std::string& prefix : list_prefixes_) {
    // `levels` holds one blank piece per depth already passed, so depth 2 gives two blank pieces,
    // the bullet and a blank piece.
    prefix = levels + bullet_ + blank_piece_;
    levels += blank_piece_;
  }
}

// The inverse of flag_index, so both must agree on the bits: index 5 is bold and code.
Span span_with_flags(std::size_t index) {
  Span span;
  span.bold = (index & 1) != 0;
  span.italic = (index & 2) != 0;
  span.code = (index & 4) != 0;
  span.strikeout = (index & 8) != 0;
  return span;
}

// Sequences has no default constructor, so the array is filled in its initialiser by expanding the
// indices 0 to 15.
std::unique_ptr<LineSequences> EncodedStyles::encode_line(const LineStyle& line) const {
  const auto span_sequences = [&]<std::size_t... I>(std::index_sequence<I...>) {
    return std::array<Sequences, FLAG_COMBINATIONS>{
        encode(span_style(style_set_, line, span_with_flags(I)))...};
  };
  auto sequences = std::make_unique<LineSequences>(
      LineSequences{span_sequences(std::make_index_sequence<FLAG_COMBINATIONS>{}), encode(line.text_style)});
  // The ellipsis counts because span() can return it in a line of any style.
  sequences->spans_padded =
      ellipsis_.padded && std::all_of(sequences->spans.begin(), sequences->spans.end(),
                                      [](const Sequences& span) { return span.padded; });
  return sequences;
}

TextStyle span_style(const StyleSet& style_set, const LineStyle& line_style, const Span& span) {
  if (span.text == ELLIPSIS) return style_set.ellipsis;
  // Each overlay is applied to the result of those before it, so changing the order can change the
  // style of a span with several flags.
  TextStyle style = line_style.text_style;
  if (span.italic) style = overlay(style, style_set.italic);
  if (span.strikeout) style = overlay(style, style_set.strikeout);
  if (span.bold) style = overlay(style, style_set.bold);
  if (span.code) style = overlay(style, style_set.inline_code);
  return style;
}

RepeatedPiece repeat_glyph(const StyledGlyph& styled_glyph, std::size_t n) {
  return {encode_utf8(styled_glyph.glyph), n, styled_glyph.style};
}

}  // namespace velmark
