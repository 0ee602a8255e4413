/*
 * Flattens parsed lines into shared lists and reads them back by index. Each line stores only
 * where its cells and alignments start, and each cell where its spans start; an end is the next
 * entry's start, or the list's size for the last entry. Entries must therefore be appended in
 * order and the lists cleared together.
 */
#include "layout/block_lines.h"

#include <variant>

namespace velmark {

void BlockLines::add(const MdLine& line) {
  lines_.push_back({cells_.size(), alignments_.size(), false, false});
  if (const auto* normal = std::get_if<MdLine::Normal>(&line.value)) {
    add_cell(normal->line);
  } else if (const auto* row = std::get_if<MdLine::TableRow>(&line.value)) {
    for (const SpanLine& cell : row->cells.cells) add_cell(cell);
    lines_.back().cut = row->cut;
  } else {
    // The line must be one of the three kinds: std::get throws on any other.
    const auto& rule = std::get<MdLine::TableRule>(line.value);
    alignments_.insert(alignments_.end(), rule.alignments.begin(), rule.alignments.end());
    lines_.back().rule = true;
    lines_.back().cut = rule.cut;
  }
}

void BlockLines::add_cell(const SpanLine& cell) {
  const MeasuredText measured = measure_span_line(cell);
  widths_.push_back(measured.width);
  // The span start is taken before the spans go in, and widths_ grows in step with cells_, so one
  // index serves both.
  cells_.push_back({cell.kind, measured.may_hold_controls, spans_.size()});
  // Pushed one at a time: a cell has one span or a few, for which a range insert
  // costs more.
  for (const Span& span : cell.spans) spans_.push_back(span);
}

// Vectors keep their capacity here, so the next block reuses the memory.
void BlockLines::clear() {
  lines_.clear();
  cells_.clear();
  widths_.clear();
  spans_.clear();
  alignments_.clear();
}

std::size_t BlockLines::bytes() const {
  return lines_.size() * sizeof(Line) + cells_.size() * (sizeof(Cell) + sizeof(std::size_t)) +
         spans_.size() * sizeof(Span) + alignments_.size() * sizeof(ColumnAlignment);
}

// With rows of two and three cells, first_cell is 0 and 2, so the ends are 2 and 5.
std::size_t BlockLines::cells_end(std::size_t index) const {
  return index + 1 < lines_.size() ? lines_[index + 1].first_cell : cells_.size();
}

LineMeasure BlockLines::measure(std::size_t index) const {
  const Line& line = lines_[index];
  const std::size_t first = line.first_cell;
  const std::size_t cells = cells_end(index) - first;
  // The widths are a view into widths_, which a later add or clear can invalidate.
  return {line.rule, line.cut, alignments(index).size(), cells,
          std::span<const std::size_t>(widths_).subspan(first, cells)};
}

std::span<const ColumnAlignment> BlockLines::alignments(std::size_t index) const {
  const std::size_t first = lines_[index].first_alignment;
  const std::size_t end = index + 1 < lines_.size() ? lines_[index + 1].first_alignment : alignments_.size();
  return std::span<const ColumnAlignment>(alignments_).subspan(first, end - first);
}

std::size_t BlockLines::cell_count(std::size_t index) const {
  return cells_end(index) - lines_[index].first_cell;
}

void BlockLines::lay_out_cell(std::size_t index, std::size_t cell, LaidOutSpanLine& out) const {
  const std::size_t at = lines_[index].first_cell + cell;
  const std::size_t end = at + 1 < cells_.size() ? cells_[at + 1].first_span : spans_.size();
  out.spans.clear();
  for (std::size_t i = cells_[at].first_span; i < end; ++i) out.spans.push_back(spans_[i]);
  out.kind = cells_[at].kind;
  out.justification.reset();
  out.visible_width = widths_[at];
  out.may_hold_controls = cells_[at].may_hold_controls;
}

}  // namespace velmark
