#include "layout/stream_layout.h"

#include <algorithm>
#include <cstddef>
#include <optional>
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

// The width every line of a code block is filled to, from its widest line: where
// long lines are wrapped the block is no wider than the page, so that its pieces are
// not padded past the render width.
std::size_t code_block_width(std::size_t widest, std::size_t render_width) {
  return render_width >= MIN_WRAP_WIDTH ? std::min(widest, render_width) : widest;
}

class StreamLayout {
 public:
  StreamLayout(SourceLines& source, std::size_t render_width, LaidOutLineSink& sink)
      : lines_(source), render_width_(render_width), sink_(sink) {}

  bool run() {
    while (!stopped_) {
      const DocumentLines::Mark start = lines_.mark();
      if (!lines_.next(line_)) break;
      if (is_code_line(line_)) {
        code_block(start);
      } else if (is_table_line(line_) && render_width_ != 0) {
        table(start);
      } else {
        single_line();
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
  void emit_span_line(LaidOutSpanLine&& line) {
    if (render_width_ >= MIN_WRAP_WIDTH && line.visible_width > render_width_) {
      wrap_span_line(line, render_width_, std::get<LaidOutSpanLine>(piece_line_.value), pieces_);
      return;
    }
    emit(LaidOutLine{std::move(line)});
  }

  // Hands each wrapped piece, built in piece_line_, on to the sink.
  class Pieces final : public PieceSink {
   public:
    explicit Pieces(StreamLayout& layout) : layout_(layout) {}
    void take(const LaidOutSpanLine& /*piece*/) override { layout_.emit(layout_.piece_line_); }

   private:
    StreamLayout& layout_;
  };

  void single_line() {
    std::visit(
        [&](auto&& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, MdLine::Normal>) {
            emit_span_line(to_laid_out(std::move(value.line)));
          } else if constexpr (std::is_same_v<T, MdLine::TableRow>) {
            emit(LaidOutLine{convert_row(value)});
          } else if constexpr (std::is_same_v<T, MdLine::TableRule>) {
            emit(LaidOutLine{LaidOutTableRule{RulePosition::Middle, {}, std::move(value.alignments)}});
          } else if constexpr (std::is_same_v<T, MdLine::HorizontalRule>) {
            emit(LaidOutLine{LaidOutLine::HorizontalRule{}});
          }
        },
        std::move(line_.value));
  }

  static LaidOutTableRow convert_row(MdLine::TableRow& row) {
    LaidOutTableRow out;
    out.cells.reserve(row.cells.cells.size());
    for (SpanLine& cell : row.cells.cells) out.cells.push_back(to_laid_out(std::move(cell)));
    return out;
  }

  // A run of code lines starting at `start`, one of which has been read: measured
  // for its widest line, then read again and laid out.
  void code_block(DocumentLines::Mark start) {
    lines_.back_to(start);
    std::size_t width = 0;
    std::size_t count = 0;
    DocumentLines::Mark end = start;
    while (true) {
      end = lines_.mark();
      if (!lines_.next(line_) || !is_code_line(line_)) break;
      width = std::max(width, measured_width(std::get<MdLine::Normal>(line_.value).line));
      ++count;
    }
    width = code_block_width(width, render_width_);

    lines_.back_to(start);
    for (std::size_t i = 0; i < count && !stopped_; ++i) {
      (void)lines_.next(line_);
      LaidOutSpanLine code = to_laid_out(std::move(std::get<MdLine::Normal>(line_.value).line));
      code.justification = Justification{width, ColumnAlignment::Left};
      emit_span_line(std::move(code));
    }
    lines_.back_to(end);
  }

  // A run of table lines starting at `start`: its column statistics are gathered,
  // the columns fitted, and then each line is read again, completed and passed on
  // with the continuation rows of its wrapped cells.
  void table(DocumentLines::Mark start) {
    lines_.back_to(start);
    std::size_t column_count = 0;
    std::size_t count = 0;
    stats_.clear();
    DocumentLines::Mark end = start;
    while (true) {
      end = lines_.mark();
      if (!lines_.next(line_) || !is_table_line(line_)) break;
      ++count;
      if (const auto* row = std::get_if<MdLine::TableRow>(&line_.value)) {
        const std::vector<SpanLine>& cells = row->cells.cells;
        column_count = std::max(column_count, cells.size());
        if (stats_.size() < cells.size()) stats_.resize(cells.size());
        for (std::size_t i = 0; i < cells.size(); ++i) stats_[i].add(measured_width(cells[i]));
      } else {
        column_count = std::max(column_count, std::get<MdLine::TableRule>(line_.value).alignments.size());
      }
    }

    lines_.back_to(start);
    if (column_count == 0) {
      // Only separator lines without alignments: passed on as they are.
      for (std::size_t i = 0; i < count && !stopped_; ++i) {
        (void)lines_.next(line_);
        single_line();
      }
      lines_.back_to(end);
      return;
    }
    widths_ = decide_columns(stats_, column_count, render_width_);
    alignments_.assign(widths_.size(), ColumnAlignment::Center);
    for (std::size_t i = 0; i < count && !stopped_; ++i) {
      (void)lines_.next(line_);
      if (auto* rule = std::get_if<MdLine::TableRule>(&line_.value)) {
        LaidOutTableRule out = complete_rule(std::move(rule->alignments), widths_, i == 0, i + 1 == count);
        alignments_ = out.alignments;
        emit(LaidOutLine{std::move(out)});
      } else {
        table_row(std::get<MdLine::TableRow>(line_.value));
      }
    }
    lines_.back_to(end);
  }

  void table_row(MdLine::TableRow& source_row) {
    const std::size_t n = widths_.size();
    // Cells past the last column are dropped unmeasured.
    std::vector<SpanLine>& cells = source_row.cells.cells;
    // The row and its continuation rows are made in one reused row.
    LaidOutTableRow& row = std::get<LaidOutTableRow>(row_line_.value);
    row.cells.clear();
    for (std::size_t i = 0; i < std::min(n, cells.size()); ++i) row.cells.push_back(to_laid_out(std::move(cells[i])));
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
  bool stopped_ = false;
  MdLine line_;
  LaidOutLine piece_line_{LaidOutSpanLine{}};
  LaidOutLine row_line_{LaidOutTableRow{}};
  Pieces pieces_{*this};
  std::vector<ColumnStats> stats_;
  std::vector<std::size_t> widths_;
  std::vector<ColumnAlignment> alignments_;
  RowWrapper wrapper_;
};

}  // namespace

bool lay_out_lines(SourceLines& source, std::size_t render_width, LaidOutLineSink& sink) {
  return StreamLayout(source, render_width, sink).run();
}

}  // namespace velmark
