// The parsed lines of a block (a table or a run of code lines), held for its layout
// in a compact form: lists that all its lines share, so that a held line owns no
// memory of its own and, once the lists have grown, holding allocates nothing.
//
// Span texts stay views into the text the lines were read from.
#pragma once

#include <cstddef>
#include <span>
#include <variant>
#include <vector>

#include "layout/laid_out.h"
#include "markdown/document.h"

namespace velmark {

// What measuring a block needs of one of its lines (a Normal line, a TableRow or a
// TableRule): whether it is a separator line, whether it was cut, its number of
// alignments (none but for a separator line), its number of cells (one for a Normal
// line) and the measured width (measured_width) of each cell, or of a Normal line's
// one text.
struct LineMeasure {
  bool rule = false;
  bool cut = false;
  std::size_t alignments = 0;
  std::size_t cells = 0;
  std::span<const std::size_t> widths;
};

// Measures `line`, handing the width of each of its cells in order, or of a Normal
// line's one text, to take_width(width); the measure's own widths are left empty.
// Always inlined into the block reader: a block too long to hold has each of its
// lines measured here, most of them rows of a few short cells, for which a call's
// register saving, or a list to put the widths in, costs a third of the work.
template <typename TakeWidth>
[[nodiscard, gnu::always_inline]] inline LineMeasure measure_line(const MdLine& line, TakeWidth take_width) {
  if (const auto* normal = std::get_if<MdLine::Normal>(&line.value)) {
    take_width(measured_width(normal->line));
    return {false, false, 0, 1, {}};
  }
  if (const auto* row = std::get_if<MdLine::TableRow>(&line.value)) {
    for (const SpanLine& cell : row->cells.cells) take_width(measured_width(cell));
    return {false, row->cut, 0, row->cells.cells.size(), {}};
  }
  const auto& rule = std::get<MdLine::TableRule>(line.value);
  return {true, rule.cut, rule.alignments.size(), 0, {}};
}

class BlockLines {
 public:
  // Adds a Normal line, a TableRow or a TableRule, measuring it; its spans and
  // alignments are copied, never their texts.
  void add(const MdLine& line);
  void clear();

  [[nodiscard]] std::size_t size() const { return lines_.size(); }
  // About the memory the lines take in the lists, which may have room for more.
  [[nodiscard]] std::size_t bytes() const;

  [[nodiscard]] LineMeasure measure(std::size_t index) const;
  [[nodiscard]] bool is_rule(std::size_t index) const { return lines_[index].rule; }
  [[nodiscard]] std::span<const ColumnAlignment> alignments(std::size_t index) const;
  // The number of cells of line `index` (none for a separator line, one for a Normal
  // line), and its cell `cell` laid out into `out`, whose span list is reused: no
  // justification, the width and the control hint as measured.
  [[nodiscard]] std::size_t cell_count(std::size_t index) const;
  void lay_out_cell(std::size_t index, std::size_t cell, LaidOutSpanLine& out) const;

 private:
  struct Line {
    std::size_t first_cell = 0;
    std::size_t first_alignment = 0;
    bool rule = false;
    bool cut = false;
  };
  struct Cell {
    LineKind kind;
    bool may_hold_controls = true;  // as a laid-out line's hint
    std::size_t first_span = 0;
  };

  void add_cell(const SpanLine& cell);
  [[nodiscard]] std::size_t cells_end(std::size_t index) const;

  std::vector<Line> lines_;
  std::vector<Cell> cells_;
  std::vector<std::size_t> widths_;  // one per cell
  std::vector<Span> spans_;
  std::vector<ColumnAlignment> alignments_;
};

}  // namespace velmark
