// The document after layout: one LaidOutLine per output line, each measured in
// terminal columns and, where needed, given the width it must be filled to.
//
// Span texts are views into the text of the line they were read from.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "layout/display_width.h"
#include "markdown/document.h"
#include "style/style.h"

namespace velmark {

// A request to fill a line or cell out to `width` columns; `alignment` says on
// which side the fill goes.
struct Justification {
  std::size_t width = 0;
  ColumnAlignment alignment = ColumnAlignment::Unspecified;

  friend bool operator==(const Justification&, const Justification&) = default;
};

// The most bytes of a run, and the spans of a line that can be marked as runs
// (LaidOutSpanLine::runs).
inline constexpr std::size_t RUN_MOST = 63;
inline constexpr std::size_t RUN_MARKS = 32;

struct LaidOutSpanLine {
  std::vector<Span> spans;
  LineKind kind;
  std::optional<Justification> justification;
  // Columns the line occupies without fills: the display width of its spans plus
  // the prefix of its kind (list indentation, bullet and blank; quote mark and blank).
  std::size_t visible_width = 0;
  // A hint for the writer, not part of the line's value: false when no span text
  // holds a terminal control or a tab, so that no text needs a look before it is
  // copied. Measuring the line sets it; a line made any other way keeps true.
  bool may_hold_controls = true;
  // Bit k set where span k (below RUN_MARKS) is a run of words and blanks, at most
  // RUN_MOST bytes from the blank to '~' only, that is written as pieces of its
  // own: each word and each run of blanks between its own sequences, as if it were
  // a span. A wrapped line is handed on this way, its runs not cut into a span a
  // token. (Beside the hint above, it takes no room of its own.)
  std::uint32_t runs = 0;

  friend bool operator==(const LaidOutSpanLine& a, const LaidOutSpanLine& b) {
    return a.spans == b.spans && a.kind == b.kind && a.justification == b.justification &&
           a.visible_width == b.visible_width && a.runs == b.runs;
  }
};

// What the writer counts of a table row: its drawn width, borders included, and the
// columns its borders, cell fills and prefixes add beyond its cells' text.
struct TableRowMeasure {
  std::size_t width = 0;
  std::size_t added = 0;

  friend bool operator==(const TableRowMeasure&, const TableRowMeasure&) = default;
};

struct LaidOutTableRow {
  std::vector<LaidOutSpanLine> cells;
  // A hint for the writer, not part of the row's value: the row's measure, where the
  // layout found it while fitting the cells, so that the writer need not walk them
  // for it. A row made any other way has none.
  std::optional<TableRowMeasure> measure;

  friend bool operator==(const LaidOutTableRow& a, const LaidOutTableRow& b) { return a.cells == b.cells; }
};

enum class RulePosition : unsigned char { Top, Middle, Bottom };

struct LaidOutTableRule {
  RulePosition position = RulePosition::Middle;
  std::vector<std::size_t> widths;
  std::vector<ColumnAlignment> alignments;

  friend bool operator==(const LaidOutTableRule&, const LaidOutTableRule&) = default;
};

struct LaidOutLine {
  struct HorizontalRule {
    friend bool operator==(const HorizontalRule&, const HorizontalRule&) = default;
  };

  // Normal, TableRow, TableRule, HorizontalRule.
  std::variant<LaidOutSpanLine, LaidOutTableRow, LaidOutTableRule, HorizontalRule> value;

  friend bool operator==(const LaidOutLine&, const LaidOutLine&) = default;
};

// The prefix columns the writer puts before a line of this kind's text.
constexpr std::size_t prefix_width(LineKind kind) {
  switch (kind.tag) {
    case LineKind::ListItem:
      return std::size_t{kind.level} + 2;
    case LineKind::Quote:
      return 2;
    default:
      return 0;
  }
}

// The columns of the spans of a line of printable ASCII, its prefix included: a byte
// each.
inline std::size_t printable_width(const SpanLine& line) {
  std::size_t width = prefix_width(line.kind);
  for (const Span& span : line.spans) width += span.text.size();
  return width;
}

// measured_width and measure_span_line for a line not known to be printable ASCII,
// kept out of line so that the printable answer stays small wherever it is inlined.
[[nodiscard, gnu::noinline]] std::size_t measured_width_in_general(const SpanLine& line);
[[nodiscard, gnu::noinline]] MeasuredText measure_span_line_in_general(const SpanLine& line);

// The columns `line` occupies without fills: its prefix and the display width of its
// spans. Inline: a table line is measured a cell at a time, and nearly every cell is
// printable ASCII, answered by its lengths.
[[nodiscard]] inline std::size_t measured_width(const SpanLine& line) {
  return line.printable_ascii ? printable_width(line) : measured_width_in_general(line);
}
// The same width, and whether a span text may hold a control (measure_text): what a
// laid-out line is given.
[[nodiscard]] inline MeasuredText measure_span_line(const SpanLine& line) {
  return line.printable_ascii ? MeasuredText{printable_width(line), false}
                              : measure_span_line_in_general(line);
}

// A SpanLine as a laid-out line: spans and kind moved over, no justification, the
// visible width measured once.
[[nodiscard]] LaidOutSpanLine to_laid_out(SpanLine line);
// The same into `out`, reused from line to line: the span lists of `line` and `out`
// are swapped, so `line` is left with no spans and the old list of `out` to reuse.
// Inline: the layout makes every line this way.
inline void to_laid_out(SpanLine& line, LaidOutSpanLine& out) {
  const MeasuredText measured = measure_span_line(line);
  out.visible_width = measured.width;
  out.may_hold_controls = measured.may_hold_controls;
  out.spans.swap(line.spans);
  line.spans.clear();
  out.kind = line.kind;
  out.justification.reset();
  out.runs = 0;
}

}  // namespace velmark
