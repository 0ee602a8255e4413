// The parsed lines of a block (a table or a run of code lines), held for its layout
// in a compact form: four lists that all its lines share, so that a held line owns
// no memory of its own and, once the lists have grown, holding allocates nothing.
//
// Span texts stay views into the text the lines were read from.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "layout/laid_out.h"
#include "markdown/document.h"

namespace velmark {

class BlockLines {
 public:
  // A cell of a row, or the one text of a code line: its kind, its measured width
  // (measured_width) and where its spans begin.
  struct Cell {
    LineKind kind;
    std::size_t width = 0;
    std::size_t first_span = 0;
  };

  // Adds a Normal line, a TableRow or a TableRule, measuring its cells; its spans
  // and alignments are copied, never their texts.
  void add(const MdLine& line);
  void clear();

  [[nodiscard]] std::size_t size() const { return lines_.size(); }
  // About the memory the lines take in the lists, which may have room for more.
  [[nodiscard]] std::size_t bytes() const;

  // Line `index`: whether it is a separator line, whether it was cut, and its cells
  // (none for a separator line) or alignments (none for any other line).
  [[nodiscard]] bool is_rule(std::size_t index) const { return lines_[index].rule; }
  [[nodiscard]] bool cut(std::size_t index) const { return lines_[index].cut; }
  [[nodiscard]] std::span<const Cell> cells(std::size_t index) const;
  [[nodiscard]] std::span<const ColumnAlignment> alignments(std::size_t index) const;

  // The cell at `index` of all the cells held, in order, laid out into `out`, whose
  // span list is reused: no justification, the width as measured.
  void lay_out_cell(std::size_t index, LaidOutSpanLine& out) const;
  // The index of the first cell of line `index` among all cells held.
  [[nodiscard]] std::size_t first_cell(std::size_t index) const { return lines_[index].first_cell; }

 private:
  struct Line {
    std::size_t first_cell = 0;
    std::size_t first_alignment = 0;
    bool rule = false;
    bool cut = false;
  };

  void add_cell(const SpanLine& cell);

  std::vector<Line> lines_;
  std::vector<Cell> cells_;
  std::vector<Span> spans_;
  std::vector<ColumnAlignment> alignments_;
};

}  // namespace velmark
