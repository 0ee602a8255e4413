// The style set: the fixed table of colours, attributes, alignments and glyphs that
// laid-out Markdown is written with.
//
// render builds one per document (default_style_set, then the program's overrides)
// and never changes it afterwards; layout carries a pointer to it and the line
// writer reads it. Sets are plain values and are never shared between documents.
//
// Every span is written as its own text. (There is no table of spans to draw as a
// glyph instead: the program would never fill it, and a glyph of another width
// than the span's text would undo the widths layout measured.)
#pragma once

#include <array>
#include <cstddef>

#include "markdown/document.h"
#include "style/text_style.h"

namespace velmark {

struct LineStyle {
  TextStyle text_style;  // every span of the line starts from it
  ColumnAlignment alignment = ColumnAlignment::Unspecified;

  friend bool operator==(const LineStyle&, const LineStyle&) = default;
};

// One character, one column wide, drawn in one style.
struct StyledGlyph {
  char32_t glyph = U' ';
  TextStyle style;

  friend bool operator==(const StyledGlyph&, const StyledGlyph&) = default;
};

// The styles of header levels 1 to 8, indexed by level.
struct HeaderStyles {
  static constexpr std::size_t LEVELS = 8;
  std::array<LineStyle, LEVELS> by_level{};

  LineStyle& operator[](std::size_t level) { return by_level.at(level - 1); }
  const LineStyle& operator[](std::size_t level) const { return by_level.at(level - 1); }
  auto begin() { return by_level.begin(); }
  auto end() { return by_level.end(); }
  auto begin() const { return by_level.begin(); }
  auto end() const { return by_level.end(); }

  friend bool operator==(const HeaderStyles&, const HeaderStyles&) = default;
};

struct StyleSet {
  LineStyle paragraph;
  LineStyle code_block;
  HeaderStyles headers;
  LineStyle table_border;
  TextStyle bold;
  TextStyle italic;
  TextStyle strikeout;
  TextStyle inline_code;
  TextStyle ellipsis;
  StyledGlyph bullet;
  StyledGlyph quote_mark;
  StyledGlyph horizontal_rule;

  friend bool operator==(const StyleSet&, const StyleSet&) = default;
};

// The defaults, before the program's overrides.
[[nodiscard]] StyleSet default_style_set();

// Sets the foreground of all eight header styles and nothing else.
void set_headers_foreground(StyleSet& style_set, TermColor color);

// The program's six overrides of the defaults, in their fixed order.
void apply_program_overrides(StyleSet& style_set);

// default_style_set() with the program's overrides: what every output file is written in.
[[nodiscard]] StyleSet program_style_set();

}  // namespace velmark
