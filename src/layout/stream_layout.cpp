#include "layout/stream_layout.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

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

// About the memory a parsed line takes, its own text left out; of a row, the
// measured widths of its cells too.
std::size_t held_size(const MdLine& line) {
  std::size_t size = sizeof(MdLine);
  if (const auto* normal = std::get_if<MdLine::Normal>(&line.value)) {
    size += normal->line.spans.capacity() * sizeof(Span);
  } else if (const auto* row = std::get_if<MdLine::TableRow>(&line.value)) {
    size += row->cells.cells.capacity() * sizeof(SpanLine) + row->cells.cells.size() * sizeof(std::size_t);
    for (const SpanLine& cell : row->cells.cells) size += cell.spans.capacity() * sizeof(Span);
  } else if (const auto* rule = std::get_if<MdLine::TableRule>(&line.value)) {
    size += rule->alignments.capacity() * sizeof(ColumnAlignment);
  }
  return size;
}

// The columns a table line asks for: its cells or alignments, one more when cut.
std::size_t columns_of(const MdLine& line) {
  if (const auto* row = std::get_if<MdLine::TableRow>(&line.value)) return row->cells.cells.size() + row->cut;
  const auto& rule = std::get<MdLine::TableRule>(line.value);
  return rule.alignments.size() + rule.cut;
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
      wrap_span_line(line, render_width_, std::get<LaidOutSpanLine>(piece_line_.value), pieces_);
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
            laid_out_cells(value.cells.cells, value.cells.cells.size(), value.cells.cells.size(), {});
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

  // A row of `size` cells laid out into row_line_, the one row every row is made in:
  // the first `count` of `cells`, then empty ones. `widths` holds the cells' measured
  // widths when they are known, or nothing.
  LaidOutTableRow& laid_out_cells(std::vector<SpanLine>& cells, std::size_t count, std::size_t size,
                                  std::span<const std::size_t> widths) {
    LaidOutTableRow& row = std::get<LaidOutTableRow>(row_line_.value);
    row.cells.resize(size);
    if (widths.empty()) {
      for (std::size_t i = 0; i < count; ++i) to_laid_out(cells[i], row.cells[i]);
    } else {
      for (std::size_t i = 0; i < count; ++i) to_laid_out(cells[i], widths[i], row.cells[i]);
    }
    for (std::size_t i = count; i < size; ++i) clear_cell(row.cells[i]);
    return row;
  }

  // Reads the block whose first line, marked `start`, is in line_, up to the first
  // line for which is_block_line is false, which is left unread. Each line is parsed
  // once and handed to `measure` with whether it is held for the layout, as it is
  // while the block stays within the hold limit. Gives the number of lines;
  // block_line gives them again.
  template <typename IsBlockLine, typename Measure>
  std::size_t read_block(DocumentLines::Mark start, IsBlockLine is_block_line, Measure measure) {
    held_count_ = 0;
    store_.clear();
    held_size_ = 0;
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
      measure(line_, holding);
      ++count;
      if (holding) {
        held_size_ += held_size(line_);
        // Swapped into place, so that line_ goes on with the lists of a line held
        // before and the held lines' lists serve block after block.
        if (held_count_ == held_.size()) held_.emplace_back();
        held_[held_count_++].value.swap(line_.value);
        if (held_size_ + store_.size() > hold_limit_) {
          // Later lines are read again; they need no copies.
          holding = false;
          lines_.keep_lines_in(nullptr);
        }
      }
      end_ = lines_.mark();
      if (held_count_ == count) resume_ = end_;
      if (!lines_.next(line_) || !is_block_line(line_)) break;
    }
    lines_.keep_lines_in(nullptr);
    return count;
  }

  // Line `index` of the block read last, in order from 0: held, or read again.
  MdLine& block_line(std::size_t index) {
    if (index < held_count_) return held_[index];
    if (index == held_count_) lines_.back_to(resume_);
    (void)lines_.next(line_);
    return line_;
  }

  // After the block: on to the line that ended it.
  void end_block() {
    lines_.back_to(end_);
    held_count_ = 0;
    store_.clear();
  }

  // A run of code lines starting at `start`, one of which has been read: measured
  // for its widest line, then laid out.
  void code_block(DocumentLines::Mark start) {
    std::size_t width = 0;
    const std::size_t count = read_block(start, is_code_line, [&](const MdLine& line, bool /*held*/) {
      width = std::max(width, measured_width(std::get<MdLine::Normal>(line.value).line));
    });
    width = code_block_width(width, render_width_);
    for (std::size_t i = 0; i < count && !stopped_; ++i) {
      LaidOutSpanLine& code = laid_out(std::get<MdLine::Normal>(block_line(i).value).line);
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
    // The cell widths of the held rows, in order, so that they are measured once.
    held_widths_.clear();
    const std::size_t count = read_block(start, is_table_line, [&](const MdLine& line, bool held) {
      column_count = std::max(column_count, columns_of(line));
      if (const auto* row = std::get_if<MdLine::TableRow>(&line.value)) {
        const std::vector<SpanLine>& cells = row->cells.cells;
        if (stats_.size() < cells.size()) stats_.resize(cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) {
          const std::size_t width = measured_width(cells[i]);
          stats_[i].add(width);
          if (held) held_widths_.push_back(width);
        }
      }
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
    std::size_t held_width = 0;  // the first width of the next held row
    for (std::size_t i = 0; i < count && !stopped_; ++i) {
      MdLine& line = block_line(i);
      if (auto* rule = std::get_if<MdLine::TableRule>(&line.value)) {
        LaidOutTableRule out = complete_rule(std::move(rule->alignments), widths_, i == 0, i + 1 == count);
        alignments_ = out.alignments;
        emit(LaidOutLine{std::move(out)});
      } else {
        auto& row = std::get<MdLine::TableRow>(line.value);
        std::span<const std::size_t> widths;  // measured again past the held rows
        if (i < held_count_) {
          widths = std::span<const std::size_t>(held_widths_).subspan(held_width, row.cells.cells.size());
          held_width += row.cells.cells.size();
        }
        table_row(row, widths);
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
    for (std::size_t i = 0; i < count && !stopped_; ++i) emit(empty_rule_line_);
    return true;
  }

  // `cell_widths`: the measured widths of the row's cells, or nothing.
  void table_row(MdLine::TableRow& source_row, std::span<const std::size_t> cell_widths) {
    const std::size_t n = widths_.size();
    // Cells past the last column are dropped unmeasured.
    std::vector<SpanLine>& cells = source_row.cells.cells;
    // The row and its continuation rows are made in one reused row.
    LaidOutTableRow& row = laid_out_cells(cells, std::min(n, cells.size()), n, cell_widths);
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
  // The block being laid out: its first lines as parsed (held_count_ of them; those
  // after are kept for their lists), the copies of those not in the source's text,
  // and where the first line not held and the line after it begin.
  std::vector<MdLine> held_;
  std::size_t held_count_ = 0;
  LineStore store_;
  std::size_t held_size_ = 0;
  DocumentLines::Mark resume_;
  DocumentLines::Mark end_;
  std::vector<ColumnStats> stats_;
  std::vector<std::size_t> held_widths_;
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
