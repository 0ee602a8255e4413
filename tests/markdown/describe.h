// A compact text form of parsed lines, so that test tables can state the expected
// result of a line in one string and a failure shows the whole difference.
//
//   span        [text] followed by its flags: b bold, i italic, c code, s strikeout
//   span line   kind ":" spans, kind being p, h<level>, l<depth>, code or q
//   table row   "row:" cells joined by " | "
//   table rule  "rule:" one character per column: - unspecified, < left, > right, = center
//               (a row or rule with more cells than were kept ends in " +")
//   others      "hr", and "fence:" followed by the fence's span line
//   document    its lines joined by "\n"
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "markdown/document.h"

namespace velmark::testing {

inline std::string describe(const std::vector<Span>& spans) {
  std::string out;
  for (const Span& span : spans) {
    out += '[';
    out += span.text;
    out += ']';
    if (span.bold) out += 'b';
    if (span.italic) out += 'i';
    if (span.code) out += 'c';
    if (span.strikeout) out += 's';
  }
  return out;
}

// Appends to a prefix rather than using "literal" + string, which makes g++ 12
// report a false -Wrestrict at -O3.
inline std::string prefixed(std::string_view prefix, const std::string& rest) {
  std::string out(prefix);
  out += rest;
  return out;
}

inline std::string describe(LineKind kind) {
  switch (kind.tag) {
    case LineKind::Paragraph:
      return "p";
    case LineKind::Header:
      return prefixed("h", std::to_string(kind.level));
    case LineKind::ListItem:
      return prefixed("l", std::to_string(kind.depth()));
    case LineKind::Code:
      return "code";
    case LineKind::Quote:
      return "q";
  }
  return "?";
}

inline std::string describe(const SpanLine& line) {
  std::string out = describe(line.kind);
  out += ':';
  out += describe(line.spans);
  return out;
}

inline char describe(ColumnAlignment alignment) {
  switch (alignment) {
    case ColumnAlignment::Unspecified:
      return '-';
    case ColumnAlignment::Left:
      return '<';
    case ColumnAlignment::Center:
      return '=';
    case ColumnAlignment::Right:
      return '>';
  }
  return '?';
}

inline std::string describe(const TableCells& row) {
  std::string out;
  for (const SpanLine& cell : row.cells) {
    if (!out.empty()) out += " | ";
    out += describe(cell);
  }
  return out;
}

inline std::string describe(const MdLine& line) {
  struct Describer {
    std::string operator()(const MdLine::Normal& normal) const { return describe(normal.line); }
    std::string operator()(const MdLine::TableRow& row) const {
      return prefixed("row:", describe(row.cells)) + (row.cut ? " +" : "");
    }
    std::string operator()(const MdLine::TableRule& rule) const {
      std::string out = "rule:";
      for (ColumnAlignment alignment : rule.alignments) out += describe(alignment);
      return rule.cut ? out + " +" : out;
    }
    std::string operator()(const MdLine::HorizontalRule&) const { return "hr"; }
    std::string operator()(const MdLine::CodeFence& fence) const {
      return prefixed("fence:", describe(fence.line));
    }
  };
  return std::visit(Describer{}, line.value);
}

inline std::string describe(const MdText& text) {
  std::string out;
  for (const MdLine& line : text.lines) {
    if (!out.empty()) out += '\n';
    out += describe(line);
  }
  return out;
}

}  // namespace velmark::testing
