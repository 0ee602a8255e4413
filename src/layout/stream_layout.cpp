#include "layout/stream_layout.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "layout/block_lines.h"
#include "layout/tables.h"
#include "layout/wrap.h"
#include "markdown/parse.h"

namespace velmark {
namespace {

bool is_code_line(const MdLine& line) {
  const auto* normal = std::get_if<MdLine::Normal>(&line.value);
  return normal != nullptr && normal->line.kind.tag == LineKind::Code;
}

bool is_table_line(const MdLine& line) {
  return std::holds_alternative<MdLine::TableRow>(line.value) ||
         std::holds_alternative<MdLine::TableRule>(line.value);
}

// A line of a lone "|": a separator line without cells.
bool is_lone_bar(const MdLine& line) {
  const auto* rule = std::get_if<MdLine::TableRule>(&line.value);
  return rule != nullptr && rule->alignments.empty() && !rule->cut;
}

// The width every line of a code block is filled to, from its widest line: where
// long lines are wrapped the block is no wider than the page, so that its pieces are
// not padded past the render width.
std::size_t code_block_width(std::size_t widest, std::size_t render_width) {
  return render_width >= MIN_WRAP_WIDTH ? std::min(widest, render_width) : widest;
}

class StreamLayout {
 public:
  // A table keeps at most max_table_columns cells of a row, so no more are parsed;
  // at width 0 tables are left as they are, every cell kept.
  StreamLayout(SourceLines& source, std::size_t render_width, LaidOutLineSink& sink, std::size_t hold_limit)
      : lines_(source, render_width == 0 ? ALL_CELLS : max_table_columns(render_width)),
        render_width_(render_width),
        sink_(sink),
        hold_limit_(hold_limit) {}

  bool run() {
    while (!stopped_) {
      // Runs of blank lines are passed on without reading each one.
      for (std::size_t blank = lines_.skip_blank_lines(); blank > 0 && !stopped_; --blank) emit(blank_line_);
      if (stopped_) break;
      const DocumentLines::Mark start = lines_.mark();
      if (!lines_.next(line_)) break;
      if (is_code_line(line_)) {
        code_block(start);
      } else if (is_table_line(line_) && render_width_ != 0) {
        table(start);
      } else {
        single_line(line_);
      }
    }
    return !stopped_;
  }

 private:
  void emit(const LaidOutLine& line) {
    if (!stopped_ && !sink_.take(line)) stopped_ = true;
  }

  // A Normal line, wrapped where it is too wide. The pieces are made one at a time
  // in one reused line and handed on as they come.
  void emit_span_line(const LaidOutSpanLine& line) {
    if (render_width_ >= MIN_WRAP_WIDTH && line.visible_width > render_width_) {
      wrap_span_line_in_runs(line, render_width_, std::get<LaidOutSpanLine>(piece_line_.value), pieces_);
      return;
    }
    emit(span_line_);
  }

  // `line` laid out into span_line_, the one line every Normal line is laid out in.
  LaidOutSpanLine& laid_out(SpanLine& line) {
    LaidOutSpanLine& out = std::get<LaidOutSpanLine>(span_line_.value);
    to_laid_out(line, out);
    return out;
  }

  // Hands each wrapped piece, built in piece_line_, on to the sink.
  class Pieces final : public PieceSink {
   public:
    explicit Pieces(StreamLayout& layout) : layout_(layout) {}
    void take(const LaidOutSpanLine& /*piece*/) override { layout_.emit(layout_.piece_line_); }

   private:
    StreamLayout& layout_;
  };

  void single_line(MdLine& line) {
    std::visit(
        [&](auto&& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, MdLine::Normal>) {
            // A blank line, the most common line of all, is the same every time.
            if (value.line.spans.empty() && value.line.kind == LineKind::paragraph()) {
              emit(blank_line_);
            } else {
              emit_span_line(laid_out(value.line));
            }
          } else if constexpr (std::is_same_v<T, MdLine::TableRow>) {
            laid_out_cells(value.cells.cells, value.cells.cells.size());
            emit(row_line_);
          } else if constexpr (std::is_same_v<T, MdLine::TableRule>) {
            if (value.alignments.empty()) {
              emit(empty_rule_line_);  // a line of one "|"
            } else {
              emit(LaidOutLine{LaidOutTableRule{RulePosition::Middle, {}, std::move(value.alignments)}});
            }
          } else if constexpr (std::is_same_v<T, MdLine::HorizontalRule>) {
            emit(LaidOutLine{LaidOutLine::HorizontalRule{}});
          }
        },
        std::move(line.value));
  }

  // A line of the block read last: held in `lines`, at `index`, or, without lines,
  // read again into line_ as a row or a Normal line.
  struct BlockLine {
    const BlockLines* lines = nullptr;
    std::size_t index = 0;
  };

  // row_line_, the one row every row is made in, as `size` cells: the first of
  // `cells`, whose span lists it takes in exchange for its own, then empty ones. Not
  // fitted, it has no measure.
  LaidOutTableRow& laid_out_cells(std::vector<SpanLine>& cells, std::size_t size) {
    LaidOutTableRow& row = std::get<LaidOutTableRow>(row_line_.value);
    row.measure.reset();
    row.cells.resize(size);
    const std::size_t count = std::min(size, cells.size());
    for (std::size_t i = 0; i < count; ++i) to_laid_out(cells[i], row.cells[i]);
    for (std::size_t i = count; i < size; ++i) clear_cell(row.cells[i]);
    return row;
  }

  // row_line_ fitted to the table's columns from a line of `count` cells, of which
  // lay_out(i, cell) lays out cell i: each cell is laid out, fitted and measured in
  // one pass, and the columns the line lacks are empty. Gives the number of
  // continuation rows.
  template <typename LayOutCell>
  std::size_t fitted_row(std::size_t count, LayOutCell lay_out) {
    LaidOutTableRow& row = std::get<LaidOutTableRow>(row_line_.value);
    const std::size_t size = widths_.size();
    if (row.cells.size() != size) row.cells.resize(size);
    wrapper_.start_row();
    std::size_t continuation_rows = 0;
    std::size_t added = size + 1;  // the borders
    count = std::min(size, count);
    for (std::size_t i = 0; i < count; ++i) {
      LaidOutSpanLine& cell = row.cells[i];
      lay_out(i, cell);
      continuation_rows = std::max(continuation_rows, wrapper_.fit_cell(i, cell, widths_[i], alignments_[i]));
      added += added_by_cell(cell, widths_[i]);
    }
    for (std::size_t i = count; i < size; ++i) {
      clear_cell(row.cells[i]);
      row.cells[i].justification = Justification{widths_[i], alignments_[i]};
      added += widths_[i];
    }
    row.measure.emplace(TableRowMeasure{row_width_, added});
    return continuation_rows;
  }

  // Reads the block whose first line, marked `start`, is in line_, up to the first
  // line for which is_block_line is false, which is left unread. Each line is parsed
  // once and measured: take_width(cell, width) is given the width of each of its
  // cells in order (cell 0 of a Normal line its text's), and then measure(line) the
  // rest of its measure, whose widths are not to be read. While the block stays
  // within the hold limit its lines are held in held_; the others are only measured.
  // Gives the number of lines; block_line gives them again.
  template <typename IsBlockLine, typename Measure, typename TakeWidth>
  std::size_t read_block(DocumentLines::Mark start, IsBlockLine is_block_line, Measure measure,
                         TakeWidth take_width) {
    held_.clear();
    store_.clear();
    lines_.keep_lines_in(&store_);
    // The first line was read without a store; one in the source's buffer is read
    // again into the store.
    if (!lines_.lasts()) {
      lines_.back_to(start);
      (void)lines_.next(line_);
    }
    std::size_t count = 0;
    bool holding = true;
    while (true) {
      if (holding) {
        held_.add(line_);
        const LineMeasure line_measure = held_.measure(held_.size() - 1);
        for (std::size_t i = 0; i < line_measure.widths.size(); ++i) take_width(i, line_measure.widths[i]);
        measure(line_measure);
      } else {
        std::size_t cell = 0;
        measure(measure_line(line_, [&](std::size_t width) { take_width(cell++, width); }));
      }
      ++count;
      if (holding) {
        // Where the block ends, unless more lines follow; of a block not all held,
        // where reading again starts. Past the held lines no mark is needed: reading
        // them again ends where the block does.
        end_ = lines_.mark();
        if (held_.bytes() + store_.size() > hold_limit_) {
          // Later lines are read again; they need no copies.
          holding = false;
          lines_.keep_lines_in(nullptr);
        }
      }
      if (!lines_.next(line_) || !is_block_line(line_)) break;
    }
    lines_.keep_lines_in(nullptr);
    resume_ = end_;
    read_again_ = count > held_.size();
    return count;
  }

  // Line `index` of the block read last, in order from 0: held, or read again.
  BlockLine block_line(std::size_t index) {
    if (index < held_.size()) return {&held_, index};
    if (index == held_.size()) lines_.back_to(resume_);
    (void)lines_.next(line_);
    if (!std::holds_alternative<MdLine::TableRule>(line_.value)) return {};
    // A separator line, rare, is laid out as a held one.
    rule_.clear();
    rule_.add(line_);
    return {&rule_, 0};
  }

  // After the block, every line of it given again by block_line unless the layout
  // stopped: on to the line that ended it, where the last line read again left the
  // source.
  void end_block() {
    if (!read_again_) lines_.back_to(end_);
    held_.clear();
    store_.clear();
  }

  // A run of code lines starting at `start`, one of which has been read: measured
  // for its widest line, then laid out.
  void code_block(DocumentLines::Mark start) {
    std::size_t width = 0;
    const std::size_t count = read_block(
        start, is_code_line, [](const LineMeasure& /*line*/) {},
        [&](std::size_t /*cell*/, std::size_t line_width) { width = std::max(width, line_width); });
    width = code_block_width(width, render_width_);
    for (std::size_t i = 0; i < count && !stopped_; ++i) {
      const BlockLine line = block_line(i);
      LaidOutSpanLine& code = std::get<LaidOutSpanLine>(span_line_.value);
      if (line.lines != nullptr) {
        line.lines->lay_out_cell(line.index, 0, code);
      } else {
        (void)laid_out(std::get<MdLine::Normal>(line_.value).line);
      }
      code.justification = Justification{width, ColumnAlignment::Left};
      emit_span_line(code);
    }
    end_block();
  }

  // A run of table lines starting at `start`: its column statistics are gathered,
  // the columns fitted, and then each line is completed and passed on with the
  // continuation rows of its wrapped cells. Kept out of line: taken into run(), its
  // row loops share the registers of the loop of lines around them and pay for it
  // on every row.
  [[gnu::noinline]] void table(DocumentLines::Mark start) {
    if (is_lone_bar(line_) && lone_bar_table(start)) return;
    std::size_t column_count = 0;
    std::size_t columns_seen = 0;  // stats_.size(), kept at hand
    stats_.clear();
    const std::size_t count = read_block(
        start, is_table_line,
        [&](const LineMeasure& line) {
          // The columns a line asks for: its cells or alignments, one more when cut.
          column_count = std::max(column_count, (line.rule ? line.alignments : line.cells) + line.cut);
        },
        [&](std::size_t cell, std::size_t width) {
          // Cells come in order: a column's first cell makes its statistics.
          if (cell == columns_seen) {
            stats_.emplace_back();
            ++columns_seen;
          }
          stats_[cell].add(width);
        });

    if (column_count == 0) {
      // Only lines of a lone "|" (no row is without cells, no other rule without
      // alignments): passed on as they are. Those past the held ones are still read
      // again, for end_block.
      for (std::size_t i = 0; i < count && !stopped_; ++i) {
        if (read_again_) (void)block_line(i);
        emit(empty_rule_line_);
      }
      end_block();
      return;
    }
    widths_ = decide_columns(stats_, column_count, render_width_);
    row_width_ = row_width(widths_);
    alignments_.assign(widths_.size(), ColumnAlignment::Center);
    for (std::size_t i = 0; i < count && !stopped_; ++i) {
      const BlockLine line = block_line(i);
      if (line.lines != nullptr && line.lines->is_rule(line.index)) {
        const std::span<const ColumnAlignment> alignments = line.lines->alignments(line.index);
        LaidOutTableRule out =
            complete_rule({alignments.begin(), alignments.end()}, widths_, i == 0, i + 1 == count);
        alignments_ = out.alignments;
        emit(LaidOutLine{std::move(out)});
      } else {
        table_row(line);
      }
    }
    end_block();
  }

  // A table that begins with a run of lone "|" lines, marked `start`: when nothing
  // else follows the run, it is passed on without reading each line, and true is
  // given. Otherwise nothing is passed on, and line_ is its first line again.
  bool lone_bar_table(DocumentLines::Mark start) {
    const std::size_t count = 1 + lines_.skip_lone_bar_lines();
    const DocumentLines::Mark after = lines_.mark();
    if (lines_.next(line_) && is_table_line(line_)) {
      lines_.back_to(start);
      (void)lines_.next(line_);
      return false;
    }
    lines_.back_to(after);
    if (!stopped_ && !sink_.take_repeated(empty_rule_line_, count)) stopped_ = true;
    return true;
  }

  void table_row(BlockLine line) {
    // The row and its continuation rows are made in one reused row; cells past the
    // last column are dropped.
    std::size_t continuation_rows = 0;
    if (line.lines != nullptr) {
      const BlockLines& lines = *line.lines;
      continuation_rows = fitted_row(lines.cell_count(line.index), [&](std::size_t i, LaidOutSpanLine& cell) {
        lines.lay_out_cell(line.index, i, cell);
      });
    } else {
      // A row read again: its cells give their span lists in exchange.
      std::vector<SpanLine>& cells = std::get<MdLine::TableRow>(line_.value).cells.cells;
      continuation_rows = fitted_row(
          cells.size(), [&](std::size_t i, LaidOutSpanLine& cell) { to_laid_out(cells[i], cell); });
    }
    LaidOutTableRow& row = std::get<LaidOutTableRow>(row_line_.value);
    emit(row_line_);
    for (std::size_t k = 1; k <= continuation_rows; ++k) {
      wrapper_.continuation(k, row, widths_, alignments_);
      emit(row_line_);
    }
  }

  DocumentLines lines_;
  std::size_t render_width_;
  LaidOutLineSink& sink_;
  std::size_t hold_limit_;
  bool stopped_ = false;
  MdLine line_;
  const LaidOutLine blank_line_{LaidOutSpanLine{}};
  const LaidOutLine empty_rule_line_{LaidOutTableRule{}};
  LaidOutLine span_line_{LaidOutSpanLine{}};
  LaidOutLine piece_line_{LaidOutSpanLine{}};
  LaidOutLine row_line_{LaidOutTableRow{}};
  Pieces pieces_{*this};
  // The block being laid out: its first lines as parsed, a separator line read
  // again, the copies of lines not in the source's text, and where the first line
  // not held and the line after the block begin.
  BlockLines held_;
  BlockLines rule_;
  LineStore store_;
  DocumentLines::Mark resume_;
  DocumentLines::Mark end_;  // known only for a block all held
  bool read_again_ = false;
  std::vector<ColumnStats> stats_;
  std::vector<std::size_t> widths_;
  std::size_t row_width_ = 0;  // of a row of widths_
  std::vector<ColumnAlignment> alignments_;
  RowWrapper wrapper_;
};

}  // namespace

bool lay_out_lines(SourceLines& source, std::size_t render_width, LaidOutLineSink& sink,
                   std::size_t hold_limit) {
  return StreamLayout(source, render_width, sink, hold_limit).run();
}

}  // namespace velmark
