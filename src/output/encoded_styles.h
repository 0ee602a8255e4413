// The escape sequences of a style set, encoded once per writer and looked up for
// every piece it writes, and the rules that pick a span's style.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "markdown/document.h"
#include "output/escape.h"
#include "output/output_buffer.h"
#include "style/style.h"

namespace velmark {

// A span of exactly this text is written in the style set's ellipsis style.
inline constexpr std::string_view ELLIPSIS = "\u2026";  // …

// The line style a span line of `kind` starts from; headers of level 9 or more
// (and 0) fall back to the paragraph style.
[[nodiscard]] inline const LineStyle& line_style(const StyleSet& style_set, LineKind kind) {
  switch (kind.tag) {
    case LineKind::Header:
      if (kind.level >= 1 && kind.level <= HeaderStyles::LEVELS) return style_set.headers[kind.level];
      return style_set.paragraph;
    case LineKind::Code:
      return style_set.code_block;
    case LineKind::Paragraph:
    case LineKind::ListItem:
    case LineKind::Quote:
      break;
  }
  return style_set.paragraph;
}

// The style one span is written in: `ellipsis` alone for a span that is exactly
// "…", else the line style overlaid with italic, strikeout, bold and inline_code,
// in that order, for the flags the span has.
[[nodiscard]] TextStyle span_style(const StyleSet& style_set, const LineStyle& line_style, const Span& span);

// The glyph repeated `n` times, in the glyph's style.
[[nodiscard]] RepeatedPiece repeat_glyph(const StyledGlyph& styled_glyph, std::size_t n);

struct Sequences {
  Sequence opening;
  Sequence closing;
};

// The opening and closing sequences of `style`.
[[nodiscard]] Sequences encode(const TextStyle& style);

// The span flags as an index: italic, strikeout, bold and inline code.
inline constexpr std::size_t FLAG_COMBINATIONS = 16;

inline std::size_t flag_index(const Span& span) {
  return std::size_t{span.italic} | std::size_t{span.strikeout} << 1 | std::size_t{span.bold} << 2 |
         std::size_t{span.code} << 3;
}

// The sequences of every style a writer uses: the fixed ones made at once, those of
// spans and fills when first asked for.
class EncodedStyles {
 public:
  // List items nest 0 to 3 deep; their prefixes are made once.
  static constexpr std::size_t LIST_DEPTHS = 4;

  explicit EncodedStyles(const StyleSet& style_set);

  // The sequences of a span of `line` (one of the style set's line styles).
  // `index` is line_index(line), found once per line.
  // Runs once per span: the look-up is small enough to inline, the encoding of a
  // style not met before and the ellipsis are kept out of the way.
  const Sequences& span(std::size_t index, const LineStyle& line, const Span& span) {
    std::optional<Sequences>& entry = spans_[index * FLAG_COMBINATIONS + flag_index(span)];
    if (!entry || (span.text.size() == ELLIPSIS.size() && span.text[0] == ELLIPSIS[0])) [[unlikely]] {
      return rare_span(entry, line, span);
    }
    return *entry;
  }

  // The sequences of a line style's own text style, for its fills.
  const Sequences& line(const LineStyle& line) {
    std::optional<Sequences>& entry = lines_[line_index(line)];
    if (!entry) entry = encode(line.text_style);
    return *entry;
  }

  const Sequences& blank() const { return blank_; }
  const Sequences& border() const { return border_; }
  // The pieces of a list item's prefix: a blank piece per level of depth, the
  // bullet, a blank piece; list_prefix gives them whole for a depth below
  // LIST_DEPTHS. A quote's prefix is its mark and a blank piece.
  std::string_view blank_piece() const { return blank_piece_; }
  std::string_view bullet() const { return bullet_; }
  std::string_view list_prefix(std::size_t depth) const { return list_prefixes_[depth]; }
  std::string_view quote_prefix() const { return quote_prefix_; }

  // Paragraph 0, code block 1, header levels 2 to 9, the table border 10.
  std::size_t line_index(const LineStyle& line) const {
    if (&line == &style_set_.code_block) return 1;
    if (&line == &style_set_.table_border) return LINE_STYLES - 1;
    const LineStyle* first_header = &style_set_.headers[1];
    if (&line >= first_header && &line < first_header + HeaderStyles::LEVELS) {
      return 2 + static_cast<std::size_t>(&line - first_header);
    }
    return 0;  // the paragraph style, which list items and quotes share
  }

 private:
  static constexpr std::size_t LINE_STYLES = HeaderStyles::LEVELS + 3;

  [[gnu::noinline]] const Sequences& rare_span(std::optional<Sequences>& entry, const LineStyle& line,
                                               const Span& span);

  const StyleSet& style_set_;
  Sequences blank_;
  Sequences border_;
  std::string blank_piece_;
  std::string bullet_;
  std::array<std::string, LIST_DEPTHS> list_prefixes_;
  std::string quote_prefix_;
  std::optional<Sequences> ellipsis_;
  std::array<std::optional<Sequences>, LINE_STYLES * FLAG_COMBINATIONS> spans_;
  std::array<std::optional<Sequences>, LINE_STYLES> lines_;
};

}  // namespace velmark
