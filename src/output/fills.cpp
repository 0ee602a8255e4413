/*
 * Counts the columns a laid-out line adds beyond the document's text, testing which kind the
 * variant holds and combining that kind's own fills, borders and prefixes.
 */
#include "output/fills.h"

#include <variant>

#include "output/encoded_styles.h"

namespace velmark {

std::size_t added_columns(const StyleSet& style_set, const LaidOutLine& line, std::size_t render_width) {
  if (const auto* span_line = std::get_if<LaidOutSpanLine>(&line.value)) {
    return added_columns(span_line_fills(line_style(style_set, span_line->kind), *span_line, render_width),
                         span_line->kind);
  }
  const ColumnAlignment table_alignment = style_set.table_border.alignment;
  if (const auto* row = std::get_if<LaidOutTableRow>(&line.value)) {
    const TableRowMeasure columns = table_row_columns(*row);
    return outer_left_fill(render_width, columns.width, table_alignment) + columns.added;
  }
  if (const auto* rule = std::get_if<LaidOutTableRule>(&line.value)) {
    const std::size_t width = table_rule_width(*rule);
    // With no column widths, `width` is 1: centred in 10 columns, that gives (10 - 1) / 2 = 4
    // outside plus 2 for the ends, 6 in all.
    return outer_left_fill(render_width, width, table_alignment) + table_rule_added_columns(*rule, width);
  }
  return render_width;  // a horizontal rule
}

}  // namespace velmark
