// The blank columns, borders and prefixes a line is written with beside its text,
// and how many columns they come to.
#pragma once

#include <cstddef>
#include <optional>

#include "layout/laid_out.h"
#include "style/style.h"

namespace velmark {

// Columns to add before a line `used_width` wide so that it sits in `render_width`
// columns as `alignment` asks. Nothing is ever added on the right.
[[nodiscard]] inline std::size_t outer_left_fill(std::size_t render_width, std::size_t used_width,
                                                 ColumnAlignment alignment) {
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

// The blank columns written around a span line's text.
struct Fills {
  std::size_t outer_left = 0;
  std::size_t inner_left = 0;
  std::size_t inner_right = 0;
};

// The blank columns a span line's justification adds inside its width, both sides
// together, whatever its alignment.
[[nodiscard]] inline std::size_t justification_free(const LaidOutSpanLine& span_line) {
  if (!span_line.justification) return 0;
  const std::size_t width = span_line.justification->width;
  return width > span_line.visible_width ? width - span_line.visible_width : 0;
}

// `free` blank columns split between the two sides of a text as `alignment` asks.
[[nodiscard]] inline Fills split_free(std::size_t free, ColumnAlignment alignment) {
  Fills fills;
  switch (alignment) {
    case ColumnAlignment::Center:
      fills.inner_left = free / 2;
      fills.inner_right = free - fills.inner_left;
      break;
    case ColumnAlignment::Right:
      fills.inner_left = free;
      break;
    case ColumnAlignment::Unspecified:
    case ColumnAlignment::Left:
      fills.inner_right = free;
      break;
  }
  return fills;
}

// The fills a span line's justification asks for, inside its width: all the
// fills of a table cell.
[[nodiscard]] inline Fills justification_fills(const LaidOutSpanLine& span_line) {
  if (!span_line.justification) return {};
  return split_free(justification_free(span_line), span_line.justification->alignment);
}

// The fills of a span line in `style`. A Normal line passes the text's render
// width, which may add an outer left fill by the line style's alignment; a table
// cell passes none and is filled only by its justification.
[[nodiscard]] inline Fills span_line_fills(const LineStyle& style, const LaidOutSpanLine& span_line,
                                           std::optional<std::size_t> render_width) {
  Fills fills = justification_fills(span_line);
  const std::size_t used_width =
      span_line.justification ? span_line.justification->width : span_line.visible_width;
  if (render_width) fills.outer_left = outer_left_fill(*render_width, used_width, style.alignment);
  return fills;
}

// The columns a span line with `fills` adds beyond its text: the fills and the
// prefix of its kind.
[[nodiscard]] inline std::size_t added_columns(const Fills& fills, LineKind kind) {
  return fills.outer_left + fills.inner_left + fills.inner_right + prefix_width(kind);
}

// A table row's drawn width, borders included, and the columns it adds beyond its
// cells' text but before any outer fill: borders, cell fills and prefixes. Found in
// one pass over the cells, for counting and for placing the row; the layout's hint
// (LaidOutTableRow::measure), where there is one, is the same.
[[nodiscard]] inline TableRowMeasure table_row_columns(const LaidOutTableRow& row) {
  const std::size_t borders = row.cells.size() + 1;
  TableRowMeasure columns{borders, borders};
  for (const LaidOutSpanLine& cell : row.cells) {
    columns.width += cell.justification ? cell.justification->width : cell.visible_width;
    // A cell has no outer fill: its fills are what its justification leaves free.
    columns.added += justification_free(cell) + prefix_width(cell.kind);
  }
  return columns;
}

// The drawn width of a table rule, both ends included.
[[nodiscard]] inline std::size_t table_rule_width(const LaidOutTableRule& rule) {
  std::size_t used_width = rule.widths.size() + 1;
  for (std::size_t width : rule.widths) used_width += width;
  return used_width;
}

// The columns a table rule `width` wide (table_rule_width) adds before any outer
// fill: all of them, and one more for a rule without columns, which still has both
// ends.
[[nodiscard]] inline std::size_t table_rule_added_columns(const LaidOutTableRule& rule, std::size_t width) {
  return width + (rule.widths.empty() ? 1 : 0);
}

// The columns `line` is written with beyond the document's own text: fills,
// list and quote prefixes, table borders and rule runs, horizontal rules.
[[nodiscard]] std::size_t added_columns(const StyleSet& style_set, const LaidOutLine& line,
                                        std::size_t render_width);

}  // namespace velmark
