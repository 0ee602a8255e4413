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
  } else if (const auto* rule = std::get_if<MdLine::TableRule>(&line.value)) {
    alignments_.insert(alignments_.end(), rule->alignments.begin(), rule->alignments.end());
    lines_.back().rule = true;
    lines_.back().cut = rule->cut;
  }
}

void BlockLines::add_cell(const SpanLine& cell) {
  cells_.push_back({cell.kind, measured_width(cell), spans_.size()});
  spans_.insert(spans_.end(), cell.spans.begin(), cell.spans.end());
}

void BlockLines::clear() {
  lines_.clear();
  cells_.clear();
  spans_.clear();
  alignments_.clear();
}

std::size_t BlockLines::bytes() const {
  return lines_.size() * sizeof(Line) + cells_.size() * sizeof(Cell) + spans_.size() * sizeof(Span) +
         alignments_.size() * sizeof(ColumnAlignment);
}

std::span<const BlockLines::Cell> BlockLines::cells(std::size_t index) const {
  const std::size_t end = index + 1 < lines_.size() ? lines_[index + 1].first_cell : cells_.size();
  return std::span<const Cell>(cells_).subspan(lines_[index].first_cell, end - lines_[index].first_cell);
}

std::span<const ColumnAlignment> BlockLines::alignments(std::size_t index) const {
  const std::size_t first = lines_[index].first_alignment;
  const std::size_t end = index + 1 < lines_.size() ? lines_[index + 1].first_alignment : alignments_.size();
  return std::span<const ColumnAlignment>(alignments_).subspan(first, end - first);
}

void BlockLines::lay_out_cell(std::size_t index, LaidOutSpanLine& out) const {
  const Cell& cell = cells_[index];
  const std::size_t end = index + 1 < cells_.size() ? cells_[index + 1].first_span : spans_.size();
  out.spans.assign(spans_.begin() + static_cast<std::ptrdiff_t>(cell.first_span),
                   spans_.begin() + static_cast<std::ptrdiff_t>(end));
  out.kind = cell.kind;
  out.justification.reset();
  out.visible_width = cell.width;
}

}  // namespace velmark
