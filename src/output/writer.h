// The line writer: laid-out lines become the text of an output file, every line as
// styled pieces followed by a line feed.
//
// Layout has settled where text goes and how wide it is; the writer only adds the
// fills that justification and alignment ask for, the list and quote prefixes, the
// table borders and the rules. Every fill and every run of rule glyphs is one
// piece; only list indentation is written one piece per space. Writing cannot fail.
#pragma once

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "layout/laid_out.h"
#include "layout/stream_layout.h"
#include "output/byte_sink.h"
#include "output/encoded_styles.h"
#include "output/fills.h"
#include "output/output_buffer.h"
#include "style/style.h"
#include "text/utf8.h"

namespace velmark {

// Writes each line it takes, followed by "\n", through one fixed buffer that is
// handed to the sink whenever it fills, and by flush(), which must end the writing:
// what is still in the buffer when the writer is destroyed is dropped.
//
// The columns it adds beyond the text (added_columns) are counted. A line that
// would take the count past `max_added_columns` is not written, and take() gives
// false; so it does once the sink has asked to stop.
class LineWriter final : public LaidOutLineSink {
 public:
  static constexpr std::size_t NO_LIMIT = std::numeric_limits<std::size_t>::max();

  LineWriter(const StyleSet& style_set, std::size_t render_width, ByteSink& sink,
             TextControls controls = TextControls::Possible, std::size_t max_added_columns = NO_LIMIT);
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  bool take(const LaidOutLine& line) override;
  bool take_repeated(const LaidOutLine& line, std::size_t count) override;
  void flush() { out_.flush(); }

  // Whether a line was held back for passing the limit.
  [[nodiscard]] bool over_limit() const { return added_ > max_added_; }

 private:
  // Counts `columns` more and says whether the line that adds them may be written.
  bool admit(std::size_t columns) {
    added_ += columns;
    return added_ <= max_added_ && !sink_.stopped;
  }
  // Whether `line` is a blank paragraph line that stays where it is: no spans or
  // fills, in a paragraph style that does not move it. It writes nothing but its
  // line feed. A blank line of another kind, which is rare, goes the long way.
  [[nodiscard]] bool stays_blank(const LaidOutSpanLine& line) const {
    return line.spans.empty() && !line.justification && line.kind.tag == LineKind::Paragraph &&
           blank_paragraph_stays_;
  }
  // Each kind of line but one that stays blank, counted and written.
  bool take_span_line(const LaidOutSpanLine& text_line);
  bool take_table_row(const LaidOutTableRow& row);
  bool take_table_rule(const LaidOutTableRule& rule);
  // The last rule written, counted and written again.
  bool take_last_rule_again();
  bool take_horizontal_rule();
  // A span line in the line style at `style_index`, with its fills.
  void span_line(const LaidOutSpanLine& span_line, std::size_t style_index, const Fills& fills);
  [[nodiscard]] const Span* lone_short_span(const LaidOutSpanLine& cell) const;
  // The sequences of table cells in the line style at `style_index` when they all
  // fit their padded copies, the border's too, as a cell written in a row's room
  // needs; else null. Kept in cell_sequences_ once found.
  const LineSequences* find_cell_sequences(std::size_t style_index);
  // A table cell put piece by piece, outside the row's room at `to`; gives the
  // room checked anew.
  char* put_cell(char* to, const LaidOutSpanLine& cell);
  // A table row is written into room checked once for up to CELLS_PER_CHECK cells
  // whose fills are at most WIDE_FILL_MOST columns each, and its end. The room is
  // that of the most cells a check covers, whatever the row's: a fixed size costs
  // less to work out, and is small beside the buffer.
  static constexpr std::size_t WIDE_FILL_MOST = 128;
  static constexpr std::size_t CELLS_PER_CHECK = 8;
  static constexpr std::size_t CELL_ROOM = BorderSequence::PADDED +
                                           2 * (Sequence::PADDED + WIDE_FILL_MOST + ClosingSequence::PADDED) +
                                           OutputBuffer::SHORT_PIECE_MOST;
  static constexpr std::size_t ROW_ROOM = CELLS_PER_CHECK * CELL_ROOM + BorderSequence::PADDED + 1;
  static_assert(ROW_ROOM <= OutputBuffer::BUFFER_SIZE / 8);
  template <std::size_t FillMost>
  char* cell_in_room(char* to, const LaidOutSpanLine& cell, const LineSequences& sequences,
                     const Fills& fills, std::size_t& cells_left);
  void spans(const LaidOutSpanLine& span_line, const LineSequences& sequences);
  template <bool LookAtTexts>
  void spans(const Span* next, const Span* end, const LineSequences& sequences);
  // The spans of a line that has runs (LaidOutSpanLine::runs), each token of a run
  // as a piece of its own.
  template <bool LookAtTexts>
  void spans_with_runs(const LaidOutSpanLine& span_line, const LineSequences& sequences);
  void put_each_piece_with_runs(const LaidOutSpanLine& span_line, const LineSequences& sequences);
  void prefix(LineKind kind);
  // A table row and its line feed.
  void table_row(const LaidOutTableRow& row, std::size_t outer_fill);
  // Makes `rule` the last rule written, its bytes ready to be copied and its
  // columns counted.
  void remember_rule(const LaidOutTableRule& rule);

  const StyleSet& style_set_;
  std::size_t render_width_;
  ByteSink& sink_;
  std::size_t max_added_;
  std::size_t added_ = 0;
  // Whether the paragraph style's alignment leaves a blank line where it is.
  bool blank_paragraph_stays_;
  // Whether the table border style's alignment leaves tables where they are, with no
  // outer fill, whatever their width.
  bool tables_stay_;
  EncodedStyles styles_;
  // Found by find_cell_sequences(), once per line style.
  std::array<const LineSequences*, SPAN_LINE_STYLES> cell_sequences_{};
  Sequences horizontal_rule_;
  Utf8Char horizontal_rule_glyph_;
  // The last table rule written, its line feed included, what it was made from,
  // and its outer fill and added columns: a rule like the one before it, as a run
  // of lines of a lone "|" makes, is copied whole instead of put piece by piece.
  struct WrittenRule {
    RulePosition position = RulePosition::Middle;
    std::vector<std::size_t> widths;
    std::string bytes;
    std::size_t outer_fill = 0;
    std::size_t added_columns = 0;
    // A rule of at most PADDED bytes, as most are, is also kept padded, to be
    // copied at that fixed size into room checked once.
    static constexpr std::size_t PADDED = 64;
    std::array<char, PADDED> padded{};
    [[nodiscard]] bool fits() const { return bytes.size() <= PADDED; }
  };
  WrittenRule last_rule_;
  OutputBuffer out_;
};

}  // namespace velmark
