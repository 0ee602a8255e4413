// The parsed document: a flat list of classified source lines.
//
// Every text in here is a view into the README text the document was parsed from;
// nothing is copied. That text must stay alive and unchanged for as long as the
// document, and any layout built from it, is in use.
#pragma once

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace velmark {

enum class ColumnAlignment : std::uint8_t { Unspecified, Left, Center, Right };

// A run of text in one inline style. Markers consumed by the inline parser belong
// to no span.
struct Span {
  std::string_view text;
  bool bold = false;
  bool italic = false;
  bool code = false;
  bool strikeout = false;

  friend bool operator==(const Span&, const Span&) = default;
};

// What kind of line a SpanLine is. `level` is the header level (1 to 8) for Header
// and the nesting depth (0 to 3) for ListItem; it is 0 for every other tag.
struct LineKind {
  enum Tag : std::uint8_t { Paragraph, Header, ListItem, Code, Quote };

  Tag tag = Paragraph;
  std::uint8_t level = 0;

  static constexpr LineKind paragraph() { return {Paragraph, 0}; }
  static constexpr LineKind header(std::uint8_t level) { return {Header, level}; }
  static constexpr LineKind list_item(std::uint8_t depth) { return {ListItem, depth}; }
  static constexpr LineKind code() { return {Code, 0}; }
  static constexpr LineKind quote() { return {Quote, 0}; }

  constexpr std::uint8_t depth() const { return level; }

  friend constexpr bool operator==(LineKind, LineKind) = default;
};

struct SpanLine {
  LineKind kind;
  std::vector<Span> spans;
  // A hint for measuring, not part of the line's value: true when every byte the
  // spans were cut from is printable ASCII, so that each span is as wide as it is
  // long and holds no control. Whoever fills the spans sets it; false means not known.
  bool printable_ascii = false;

  friend bool operator==(const SpanLine& a, const SpanLine& b) {
    return a.kind == b.kind && a.spans == b.spans;
  }
};

// The cells of one table row, left to right. A cell is a Paragraph, a ListItem or
// a Quote; its spans are trimmed of white space at both ends (code spans excepted).
struct TableCells {
  std::vector<SpanLine> cells;

  friend bool operator==(const TableCells&, const TableCells&) = default;
};

// One classified source line.
struct MdLine {
  struct Normal {
    SpanLine line;
    friend bool operator==(const Normal&, const Normal&) = default;
  };
  // `cut` when the line has more cells than were kept (see DocumentLines).
  struct TableRow {
    TableCells cells;
    bool cut = false;
    friend bool operator==(const TableRow&, const TableRow&) = default;
  };
  // A separator line: one alignment per cell, possibly none.
  struct TableRule {
    std::vector<ColumnAlignment> alignments;
    bool cut = false;
    friend bool operator==(const TableRule&, const TableRule&) = default;
  };
  struct HorizontalRule {
    friend bool operator==(const HorizontalRule&, const HorizontalRule&) = default;
  };
  // Opens or closes a fenced code block. Only classify_line and code_line yield it;
  // parse_markdown consumes it, so an MdText never holds one.
  struct CodeFence {
    SpanLine line;
    friend bool operator==(const CodeFence&, const CodeFence&) = default;
  };

  std::variant<Normal, TableRow, TableRule, HorizontalRule, CodeFence> value;

  friend bool operator==(const MdLine&, const MdLine&) = default;
};

struct MdText {
  std::vector<MdLine> lines;
};

}  // namespace velmark
