#include "output/writer.h"

#include <cassert>
#include <string_view>
#include <type_traits>
#include <variant>

namespace velmark {

namespace {

constexpr std::string_view ELLIPSIS = "\u2026";  // …

// Box-drawing glyphs of table borders and rules.
constexpr std::string_view VERTICAL = "\u2502";  // │
constexpr char32_t RULE_RUN = U'\u2500';         // ─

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

RepeatedPiece spaces(std::size_t count, const TextStyle& style) { return {encode_utf8(U' '), count, style}; }

void write_glyph(std::string& out, const StyledGlyph& glyph) {
  write_styled_piece(out, repeat_glyph(glyph, 1));
}

// Columns to add before a line `used_width` wide so that it sits in `render_width`
// columns as `alignment` asks. Nothing is ever added on the right.
std::size_t outer_left_fill(std::size_t render_width, std::size_t used_width, ColumnAlignment alignment) {
  if (render_width <= used_width) return 0;
  const std::size_t free = render_width - used_width;
  switch (alignment) {
    case ColumnAlignment::Center:
      return free / 2;
    case ColumnAlignment::Right:
      return free;
    case ColumnAlignment::Unspecified:
    case ColumnAlignment::Left:
      break;
  }
  return 0;
}

void write_table_outer_fill(const StyleSet& style_set, std::string& out, std::size_t render_width,
                            std::size_t used_width) {
  const std::size_t fill = outer_left_fill(render_width, used_width, style_set.table_border.alignment);
  if (fill != 0) write_styled_piece(out, spaces(fill, style_set.paragraph.text_style));
}

void write_prefix(const StyleSet& style_set, std::string& out, LineKind kind) {
  const TextStyle& blank = style_set.paragraph.text_style;
  if (kind.tag == LineKind::ListItem) {
    for (std::size_t i = 0; i < kind.depth(); ++i) write_styled_piece(out, spaces(1, blank));
    write_glyph(out, style_set.bullet);
    write_styled_piece(out, spaces(1, blank));
  } else if (kind.tag == LineKind::Quote) {
    write_glyph(out, style_set.quote_mark);
    write_styled_piece(out, spaces(1, blank));
  }
}

void write_span(const StyleSet& style_set, std::string& out, const LineStyle& style, const Span& span) {
  if (!style_set.glyph_replacements.empty()) {
    const auto replacement = style_set.glyph_replacements.find(span);
    if (replacement != style_set.glyph_replacements.end()) {
      write_glyph(out, replacement->second);
      return;
    }
  }
  write_styled_piece(out, StyledPiece{span.text, span_style(style_set, style, span)});
}

void write_table_row(const StyleSet& style_set, std::string& out, const LaidOutTableRow& row,
                     std::size_t render_width) {
  std::size_t used_width = row.cells.size() + 1;
  for (const LaidOutSpanLine& cell : row.cells) {
    used_width += cell.justification ? cell.justification->width : cell.visible_width;
  }
  write_table_outer_fill(style_set, out, render_width, used_width);
  const TextStyle& border = style_set.table_border.text_style;
  for (const LaidOutSpanLine& cell : row.cells) {
    write_styled_piece(out, StyledPiece{VERTICAL, border});
    write_span_line(style_set, out, cell, std::nullopt);
  }
  write_styled_piece(out, StyledPiece{VERTICAL, border});
}

void write_table_rule(const StyleSet& style_set, std::string& out, const LaidOutTableRule& rule,
                      std::size_t render_width) {
  std::size_t used_width = rule.widths.size() + 1;
  for (std::size_t width : rule.widths) used_width += width;
  write_table_outer_fill(style_set, out, render_width, used_width);
  const TextStyle& border = style_set.table_border.text_style;
  const RuleGlyphs glyphs = rule_glyphs(rule.position);
  write_styled_piece(out, StyledPiece{glyphs.left, border});
  for (std::size_t column = 0; column < rule.widths.size(); ++column) {
    if (column != 0) write_styled_piece(out, StyledPiece{glyphs.between, border});
    const std::size_t width = rule.widths[column];
    if (width != 0) write_styled_piece(out, RepeatedPiece{encode_utf8(RULE_RUN), width, border});
  }
  write_styled_piece(out, StyledPiece{glyphs.right, border});
}

// A close upper estimate of the bytes a text is written in, so that the output is
// reserved once. A piece costs 15 to 36 bytes of sequences; fills are one byte a
// column and rule glyphs three.
constexpr std::size_t PIECE_BYTES = 24;
constexpr std::size_t GLYPH_BYTES = 3;

std::size_t span_line_estimate(const LaidOutSpanLine& line) {
  // prefix_width is also the number of prefix pieces: indentation, bullet, blank.
  std::size_t size = (line.spans.size() + prefix_width(line.kind) + 1) * PIECE_BYTES + 1;
  for (const Span& span : line.spans) size += span.text.size();
  if (line.justification) size += line.justification->width;
  return size;
}

std::size_t estimate_output_size(const LaidOutText& text) {
  std::size_t size = 0;
  for (const LaidOutLine& line : text.lines) {
    if (const auto* span_line = std::get_if<LaidOutSpanLine>(&line.value)) {
      size += span_line_estimate(*span_line);
    } else if (const auto* row = std::get_if<LaidOutTableRow>(&line.value)) {
      size += PIECE_BYTES + 1;
      for (const LaidOutSpanLine& cell : row->cells) size += span_line_estimate(cell) + PIECE_BYTES;
    } else if (const auto* rule = std::get_if<LaidOutTableRule>(&line.value)) {
      size += (rule->widths.size() * 2 + 2) * PIECE_BYTES + 1;
      for (std::size_t width : rule->widths) size += width * GLYPH_BYTES;
    } else {
      size += PIECE_BYTES + text.render_width * GLYPH_BYTES + 1;
    }
  }
  return size;
}

}  // namespace

const LineStyle& line_style(const StyleSet& style_set, LineKind kind) {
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

TextStyle span_style(const StyleSet& style_set, const LineStyle& line_style, const Span& span) {
  if (span.text == ELLIPSIS) return style_set.ellipsis;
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

void write_span_line(const StyleSet& style_set, std::string& out, const LaidOutSpanLine& span_line,
                     std::optional<std::size_t> render_width) {
  const LineStyle& style = line_style(style_set, span_line.kind);

  std::size_t used_width = span_line.visible_width;
  std::size_t inner_left = 0;
  std::size_t inner_right = 0;
  if (span_line.justification) {
    const Justification& justification = *span_line.justification;
    used_width = justification.width;
    const std::size_t free =
        justification.width > span_line.visible_width ? justification.width - span_line.visible_width : 0;
    switch (justification.alignment) {
      case ColumnAlignment::Center:
        inner_left = free / 2;
        inner_right = free - inner_left;
        break;
      case ColumnAlignment::Right:
        inner_left = free;
        break;
      case ColumnAlignment::Unspecified:
      case ColumnAlignment::Left:
        inner_right = free;
        break;
    }
  }
  const std::size_t outer_left =
      render_width ? outer_left_fill(*render_width, used_width, style.alignment) : 0;

  if (outer_left != 0) write_styled_piece(out, spaces(outer_left, style_set.paragraph.text_style));
  if (inner_left != 0) write_styled_piece(out, spaces(inner_left, style.text_style));
  write_prefix(style_set, out, span_line.kind);
  for (const Span& span : span_line.spans) write_span(style_set, out, style, span);
  if (inner_right != 0) write_styled_piece(out, spaces(inner_right, style.text_style));
}

void write_laid_out_line(const StyleSet& style_set, std::string& out, const LaidOutLine& line,
                         std::size_t render_width) {
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, LaidOutSpanLine>) {
          write_span_line(style_set, out, value, render_width);
        } else if constexpr (std::is_same_v<T, LaidOutTableRow>) {
          write_table_row(style_set, out, value, render_width);
        } else if constexpr (std::is_same_v<T, LaidOutTableRule>) {
          write_table_rule(style_set, out, value, render_width);
        } else {
          write_styled_piece(out, repeat_glyph(style_set.horizontal_rule, render_width));
        }
      },
      line.value);
}

void write_laid_out_text(const LaidOutText& text, std::string& out) {
  assert(text.style_set != nullptr);
  out.reserve(out.size() + estimate_output_size(text));
  for (const LaidOutLine& line : text.lines) {
    write_laid_out_line(*text.style_set, out, line, text.render_width);
    out.push_back('\n');
  }
}

}  // namespace velmark
