#include "layout/tables.h"

#include <algorithm>
#include <utility>
#include <variant>

#include "layout/wrap.h"

namespace velmark {
namespace {

// Cell wrapping relies on this: no column is too narrow to wrap into.
static_assert(MIN_COLUMN_WIDTH >= MIN_WRAP_WIDTH);

// The first fitting pass never narrows a column below this width.
constexpr std::size_t AVERAGE_PASS_FLOOR = 4;
// A column takes part in the first pass only from this width on.
constexpr std::size_t AVERAGE_PASS_MIN_WIDTH = 5;
// The most a single column adds to the first pass's potential.
constexpr std::size_t AVERAGE_PASS_MAX_SHARE = 4;

std::size_t ceil_div(std::size_t a, std::size_t b) { return a / b + (a % b != 0); }

// One column while fitting; `width` is the width being decided.
struct FitRecord {
  std::size_t index = 0;
  std::size_t max_width = 0;
  std::size_t average = 0;
  std::size_t width = 0;
};

// Narrows wide columns towards their average cell, in proportion to how far above
// it they stand. Returns the excess left.
std::size_t narrow_towards_averages(std::vector<FitRecord>& records, std::size_t excess) {
  std::size_t potential = 0;
  for (const FitRecord& r : records) {
    if (r.width >= AVERAGE_PASS_MIN_WIDTH && r.width > r.average + 1) {
      potential += std::min(r.width - r.average, AVERAGE_PASS_MAX_SHARE);
    }
  }
  const std::size_t gain = std::min(potential, excess);
  if (gain == 0) return excess;
  for (FitRecord& r : records) {
    if (excess == 0) break;
    // Looser than the potential's test above: a column one wider than its average
    // adds nothing to the potential, yet is cut here, by 1, since the cut rounds up
    // and 0 < gain <= potential. The two tests decide the column widths of every
    // table the program has written, so they stay as they are rather than agree.
    if (r.max_width < AVERAGE_PASS_MIN_WIDTH || r.max_width <= r.average) continue;
    const std::size_t cut =
        std::min({ceil_div((r.width - r.average) * gain, potential), excess, r.width - AVERAGE_PASS_FLOOR});
    r.width -= cut;
    excess -= cut;
  }
  return excess;
}

// Narrows columns, widest first, to MIN_COLUMN_WIDTH until the excess is gone.
void narrow_to_minimum(std::vector<FitRecord>& records, std::size_t excess) {
  for (FitRecord& r : records) {
    if (excess == 0) break;
    if (r.width <= MIN_COLUMN_WIDTH) continue;
    const std::size_t cut = std::min(r.width - MIN_COLUMN_WIDTH, excess);
    r.width -= cut;
    excess -= cut;
  }
}

}  // namespace

std::size_t row_width(std::span<const std::size_t> widths) {
  std::size_t width = widths.size() + 1;
  for (std::size_t column : widths) width += column;
  return width;
}

LaidOutSpanLine empty_cell() { return {{}, LineKind::paragraph(), std::nullopt, 0}; }

std::vector<std::size_t> decide_columns(std::span<const ColumnStats> seen, std::size_t column_count,
                                        std::size_t render_width) {
  const std::size_t kept = max_table_columns(render_width);
  if (column_count > kept) return std::vector<std::size_t>(kept, MIN_COLUMN_WIDTH);
  ColumnFitter fitter{std::vector<ColumnStats>(column_count), render_width - column_count - 1};
  std::copy_n(seen.begin(), std::min(seen.size(), column_count), fitter.columns.begin());
  return fit_columns(fitter);
}

LaidOutTableRule complete_rule(std::vector<ColumnAlignment> alignments, std::span<const std::size_t> widths,
                               bool first, bool last) {
  alignments.resize(widths.size(), ColumnAlignment::Unspecified);
  const RulePosition position = first  ? RulePosition::Top
                                : last ? RulePosition::Bottom
                                       : RulePosition::Middle;
  return {position, std::vector<std::size_t>(widths.begin(), widths.end()), std::move(alignments)};
}

void clear_cell(LaidOutSpanLine& cell) {
  cell.spans.clear();
  cell.kind = LineKind::paragraph();
  cell.justification.reset();
  cell.visible_width = 0;
}

// Moves each piece into the column's list. The piece is built in `built`, which
// wrap_span_line opens afresh for every piece, so its span list is taken over rather
// than copied, and the list of the line it lands on goes back to be built in.
class RowWrapper::PieceCollector final : public PieceSink {
 public:
  PieceCollector(ColumnPieces& pieces, LaidOutSpanLine& built) : pieces_(pieces), built_(built) {}
  void take(const LaidOutSpanLine& /*piece*/) override {
    if (pieces_.count == pieces_.lines.size()) pieces_.lines.emplace_back();
    LaidOutSpanLine& line = pieces_.lines[pieces_.count++];
    line.spans.swap(built_.spans);
    line.kind = built_.kind;
    line.may_hold_controls = built_.may_hold_controls;
    line.justification = built_.justification;
    line.visible_width = built_.visible_width;
  }

 private:
  ColumnPieces& pieces_;
  LaidOutSpanLine& built_;
};

namespace {

// Moves the text and measure of `from` into `to`, which gives its span list in return.
void swap_in(LaidOutSpanLine& to, LaidOutSpanLine& from) {
  to.spans.swap(from.spans);
  to.kind = from.kind;
  to.may_hold_controls = from.may_hold_controls;
  to.visible_width = from.visible_width;
}

}  // namespace

std::size_t RowWrapper::wrap_cell(std::size_t column, LaidOutSpanLine& cell, std::size_t width) {
  if (pieces_.size() <= column) pieces_.resize(column + 1);
  // Columns are never narrower than the wrapping minimum, which the sink form of
  // wrap_span_line asks for; it always gives at least one piece.
  ColumnPieces& pieces = pieces_[column];
  PieceCollector collector(pieces, piece_);
  wrap_span_line(cell, width, piece_, collector);
  swap_in(cell, pieces.lines.front());
  wrapped_columns_.push_back(column);
  return pieces.count - 1;
}

void RowWrapper::continuation(std::size_t k, LaidOutTableRow& row, std::span<const std::size_t> widths,
                              std::span<const ColumnAlignment> alignments) {
  if (k > 1 && continued_ == &row && row.measure) {
    // Row k - 1 is still in `row`: only the columns that wrapped change, and only
    // what they add to its measure.
    std::size_t added = row.measure->added;
    for (std::size_t i : wrapped_columns_) {
      LaidOutSpanLine& cell = row.cells[i];
      if (k < pieces_[i].count) {
        added -= added_by_cell(cell, widths[i]);
        swap_in(cell, pieces_[i].lines[k]);
        added += added_by_cell(cell, widths[i]);
      } else if (k == pieces_[i].count) {
        added -= added_by_cell(cell, widths[i]);
        clear_cell(cell);
        cell.justification = Justification{widths[i], alignments[i]};
        added += widths[i];
      }
    }
    row.measure->added = added;
    return;
  }
  row.cells.resize(widths.size());
  std::size_t added = widths.size() + 1;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    LaidOutSpanLine& cell = row.cells[i];
    if (i < pieces_.size() && k < pieces_[i].count) {
      swap_in(cell, pieces_[i].lines[k]);
      added += added_by_cell(cell, widths[i]);
    } else {
      clear_cell(cell);
      added += widths[i];  // all fill
    }
    cell.justification = Justification{widths[i], alignments[i]};
  }
  row.measure.emplace(TableRowMeasure{row_width(widths), added});
  continued_ = &row;
}

std::vector<std::size_t> fit_columns(const ColumnFitter& fitter) {
  const std::size_t available = fitter.available_width;
  std::vector<std::size_t> widths;
  widths.reserve(fitter.columns.size());
  std::size_t total = 0;
  for (const ColumnStats& column : fitter.columns) {
    widths.push_back(column.max_width);
    total += column.max_width;
  }
  if (total <= available) return widths;
  if (widths.size() == 1) return {available};

  std::vector<FitRecord> records;
  records.reserve(widths.size());
  for (std::size_t i = 0; i < fitter.columns.size(); ++i) {
    const ColumnStats& column = fitter.columns[i];
    const std::size_t average = column.cell_count == 0 ? 0 : ceil_div(column.width_sum, column.cell_count);
    records.push_back({i, column.max_width, average, column.max_width});
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const FitRecord& a, const FitRecord& b) { return a.width > b.width; });

  const std::size_t excess = narrow_towards_averages(records, total - available);
  narrow_to_minimum(records, excess);
  for (const FitRecord& r : records) widths[r.index] = r.width;
  return widths;
}

}  // namespace velmark
