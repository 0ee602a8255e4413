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
  // `cells`, whose span lists it takes in exchange for its own, then empty ones.
  LaidOutTableRow& laid_out_cells(std::vector<SpanLine>& cells, std::size_t size) {
    LaidOutTableRow& row = std::get<LaidOutTableRow>(row_line_.value);
    row.cells.resize(size);
    const std::size_t count = std::min(size, cells.size());
    for (std::size_t i = 0; i < count; ++i) to_laid_out(cells[i], row.cells[i]);
    for (std::size_t i = count; i < size; ++i) clear_cell(row.cells[i]);
    return row;
  }

  // The same from the held row `index` of `lines`.
  LaidOutTableRow& laid_out_cells(const BlockLines& lines, std::size_t index, std::size_t size) {
    LaidOutTableRow& row = std::get<LaidOutTableRow>(row_line_.value);
    row.cells.resize(size);
    const std::size_t count = std::min(size, lines.cell_count(index));
    for (std::size_t i = 0; i < count; ++i) lines.lay_out_cell(index, i, row.cells[i]);
    for (std::size_t i = count; i < size; ++i) clear_cell(row.cells[i]);
    return row;
  }

  // Reads the block whose first line, marked `start`, is in line_, up to the first
  // line for which is_block_line is false, which is left unread. Each line is parsed
  // once and its measure handed to `measure`. While the block stays within the hold
  // limit its lines are held in held_; the others are only measured. Gives the
  // number of lines; block_line gives them again.
  template <typename IsBlockLine, typename Measure>
  std::size_t read_block(DocumentLines::Mark start, IsBlockLine is_block_line, Measure measure) {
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
        measure(held_.measure(held_.size() - 1));
      } else {
        line_widths_.clear();
        LineMeasure line_measure = measure_line(line_, line_widths_);
        line_measure.widths = line_widths_;
        measure(line_measure);
      }
      ++count;
      if (holding && held_.bytes() + store_.size() > hold_limit_) {
        // Later lines are read again; they need no copies.
        holding = false;
        lines_.keep_lines_in(nullptr);
      }
      end_ = lines_.mark();
      if (held_.size() == count) resume_ = end_;
      if (!lines_.next(line_) || !is_block_line(line_)) break;
    }
    lines_.keep_lines_in(nullptr);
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

  // After the block: on to the line that ended it.
  void end_block() {
    lines_.back_to(end_);
    held_.clear();
    store_.clear();
  }

  // A run of code lines starting at `start`, one of which has been read: measured
  // for its widest line, then laid out.
  void code_block(DocumentLines::Mark start) {
    std::size_t width = 0;
    const std::size_t count = read_block(
        start, is_code_line, [&](const LineMeasure& line) { width = std::max(width, line.widths.front()); });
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
  // continuation rows of its wrapped cells.
  void table(DocumentLines::Mark start) {
    if (is_lone_bar(line_) && lone_bar_table(start)) return;
    std::size_t column_count = 0;
    stats_.clear();
    const std::size_t count = read_block(start, is_table_line, [&](const LineMeasure& line) {
      // The columns a line asks for: its cells or alignments, one more when cut.
      column_count = std::max(column_count, (line.rule ? line.alignments : line.widths.size()) + line.cut);
      if (stats_.size() < line.widths.size()) stats_.resize(line.widths.size());
      for (std::size_t i = 0; i < line.widths.size(); ++i) stats_[i].add(line.widths[i]);
    });

    if (column_count == 0) {
      // Only lines of a lone "|" (no row is without cells, no other rule without
      // alignments): passed on as they are, none read again.
      for (std::size_t i = 0; i < count && !stopped_; ++i) emit(empty_rule_line_);
      end_block();
      return;
    }
    widths_ = decide_columns(stats_, column_count, render_width_);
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
    LaidOutTableRow& row =
        line.lines != nullptr
            ? laid_out_cells(*line.lines, line.index, widths_.size())
            : laid_out_cells(std::get<MdLine::TableRow>(line_.value).cells.cells, widths_.size());
    const std::size_t continuation_rows = wrapper_.wrap(row, widths_, alignments_);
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
  // The block being laid out: its first lines as parsed, the cell widths of a line
  // not held, a separator line read again, the copies of lines not in the source's
  // text, and where the first line not held and the line after the block begin.
  BlockLines held_;
  std::vector<std::size_t> line_widths_;
  BlockLines rule_;
  LineStore store_;
  DocumentLines::Mark resume_;
  DocumentLines::Mark end_;
  std::vector<ColumnStats> stats_;
  std::vector<std::size_t> widths_;
  std::vector<ColumnAlignment> alignments_;
  RowWrapper wrapper_;
};

}  // namespace

bool lay_out_lines(SourceLines& source, std::size_t render_width, LaidOutLineSink& sink,
                   std::size_t hold_limit) {
  return StreamLayout(source, render_width, sink, hold_limit).run();
}

}  // namespace velmark
