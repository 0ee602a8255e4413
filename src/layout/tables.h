// Table fitting: a run of table lines becomes a rectangular table whose drawn
// width, borders included, fits the render width.
//
// Rows get the same number of cells, columns get interior widths, cells wider than
// their column are wrapped into continuation rows, and every cell and rule learns
// how it is to be padded and drawn. Malformed tables are made rectangular, never
// rejected. The layout reads a table's lines and hands them here.
#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <vector>

#include "layout/laid_out.h"

namespace velmark {

// The narrowest column interior that fitting produces.
inline constexpr std::size_t MIN_COLUMN_WIDTH = 3;

// What is known of one column before fitting. Cells added to fill short rows are
// not seen.
struct ColumnStats {
  std::size_t width_sum = 0;
  std::size_t max_width = MIN_COLUMN_WIDTH;
  std::size_t cell_count = 0;

  // Takes one cell of the column, `width` columns wide.
  void add(std::size_t width) {
    width_sum += width;
    if (width > max_width) max_width = width;
    ++cell_count;
  }

  friend bool operator==(const ColumnStats&, const ColumnStats&) = default;
};

struct ColumnFitter {
  std::vector<ColumnStats> columns;
  // The render width less the n + 1 vertical borders: the room for cell interiors.
  std::size_t available_width = 0;
};

// One interior width per column, in column order. Columns that fit keep their widest
// cell; otherwise wide columns are first narrowed towards their average cell, then,
// widest first, down to MIN_COLUMN_WIDTH until the excess is gone. Given room for
// MIN_COLUMN_WIDTH per column, the widths sum to at most available_width.
[[nodiscard]] std::vector<std::size_t> fit_columns(const ColumnFitter& fitter);

// The most columns a table keeps at `render_width` (from 1): each column needs
// MIN_COLUMN_WIDTH and the border on its left, and the table one border more.
constexpr std::size_t max_table_columns(std::size_t render_width) {
  return (render_width - 1) / (MIN_COLUMN_WIDTH + 1);
}

// The interior widths of a table of `column_count` columns at `render_width` (from
// 1). When every column can have MIN_COLUMN_WIDTH, they are fitted (fit_columns)
// from `seen`, the statistics of the first columns (a column a rule alone makes has
// no cells and no statistics); otherwise the table keeps as many columns of
// MIN_COLUMN_WIDTH as fit, and `seen` is not read.
[[nodiscard]] std::vector<std::size_t> decide_columns(std::span<const ColumnStats> seen,
                                                      std::size_t column_count, std::size_t render_width);

// A separator line of a table whose columns are decided: its alignments cut or
// padded (with Unspecified) to one per column, the columns' widths, and Top or
// Bottom for the first or last line of the table.
[[nodiscard]] LaidOutTableRule complete_rule(std::vector<ColumnAlignment> alignments,
                                             std::span<const std::size_t> widths, bool first, bool last);

// The columns `cell`, justified to `width`, adds to its row's measure
// (TableRowMeasure::added): the fill its justification leaves and its prefix.
constexpr std::size_t added_by_cell(const LaidOutSpanLine& cell, std::size_t width) {
  return (width > cell.visible_width ? width - cell.visible_width : 0) + prefix_width(cell.kind);
}

// The drawn width of a row whose cells are justified to `widths`, borders included.
[[nodiscard]] std::size_t row_width(std::span<const std::size_t> widths);

// A cell with no text, for the columns a row lacks and for the continuation rows of
// columns that did not wrap.
[[nodiscard]] LaidOutSpanLine empty_cell();
// Makes `cell` such a cell in place, keeping its span list for reuse.
void clear_cell(LaidOutSpanLine& cell);

// Fits the cells of one table row to their columns. A cell wider than its column is
// wrapped: its first piece stays in the row and the later ones wait for the
// continuation rows below it. Reused from row to row, so its scratch is kept, and
// once its lists have grown a row is wrapped without allocating.
class RowWrapper {
 public:
  // Makes `row` one cell per column of `widths` and `alignments`, cutting cells past
  // the last column and adding empty ones. Wraps its too-wide cells, justifies every
  // cell, gives `row` its measure, and gives the number of continuation rows it
  // needs.
  std::size_t wrap(LaidOutTableRow& row, std::span<const std::size_t> widths,
                   std::span<const ColumnAlignment> alignments);
  // wrap() a cell at a time, for the layout, which fits each cell as it lays it out
  // rather than walk the row again: start_row(), then fit_cell() for every cell in
  // column order, `cell` of no justification, with its column's width and
  // alignment. Gives the continuation rows the cell needs. Always inlined into the
  // layout's row loop: a cell that fits needs a few instructions, fewer than a
  // call's register saving.
  [[gnu::always_inline]] void start_row();
  [[gnu::always_inline]] std::size_t fit_cell(std::size_t column, LaidOutSpanLine& cell, std::size_t width,
                                              ColumnAlignment alignment);
  // Makes `row` continuation row k (from 1) of the row last wrapped: the k-th piece of
  // every column that wrapped that far, empty cells elsewhere, each justified, and
  // gives it its measure. When `row` holds continuation row k - 1, as made here and
  // left unchanged, only the columns that wrapped are touched.
  void continuation(std::size_t k, LaidOutTableRow& row, std::span<const std::size_t> widths,
                    std::span<const ColumnAlignment> alignments);

 private:
  // The pieces of the cell last wrapped in a column: the first `count` of `lines`,
  // the first of which went into the row. The lines past them are kept for reuse.
  struct ColumnPieces {
    std::vector<LaidOutSpanLine> lines;
    std::size_t count = 0;
  };
  class PieceCollector;

  // Wraps `cell`, too wide for its column, keeping its first piece in it and the
  // others for the continuation rows; gives the number of those. Kept out of line:
  // most rows have no cell to wrap, and their loop stays small.
  [[gnu::noinline]] std::size_t wrap_cell(std::size_t column, LaidOutSpanLine& cell, std::size_t width);

  std::vector<ColumnPieces> pieces_;
  std::vector<std::size_t> wrapped_columns_;
  // The row continuation last made, since the last wrap.
  const LaidOutTableRow* continued_ = nullptr;
  LaidOutSpanLine piece_;  // where each piece is built before it is collected
};

inline void RowWrapper::start_row() {
  for (std::size_t i : wrapped_columns_) pieces_[i].count = 0;
  wrapped_columns_.clear();
  continued_ = nullptr;
}

inline std::size_t RowWrapper::fit_cell(std::size_t column, LaidOutSpanLine& cell, std::size_t width,
                                        ColumnAlignment alignment) {
  const std::size_t continuation_rows = cell.visible_width > width ? wrap_cell(column, cell, width) : 0;
  cell.justification = Justification{width, alignment};
  return continuation_rows;
}

inline std::size_t RowWrapper::wrap(LaidOutTableRow& row, std::span<const std::size_t> widths,
                                    std::span<const ColumnAlignment> alignments) {
  start_row();
  if (row.cells.size() != widths.size()) row.cells.resize(widths.size(), empty_cell());
  std::size_t continuation_rows = 0;
  std::size_t added = widths.size() + 1;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    continuation_rows = std::max(continuation_rows, fit_cell(i, row.cells[i], widths[i], alignments[i]));
    added += added_by_cell(row.cells[i], widths[i]);
  }
  row.measure.emplace(TableRowMeasure{row_width(widths), added});
  return continuation_rows;
}

}  // namespace velmark
