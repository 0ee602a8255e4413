// The style set: the fixed table of colours, attributes, alignments and glyphs that
// laid-out Markdown is written with.
//
// render builds one per document (default_style_set, then the program's overrides)
// and never changes it afterwards; layout carries a pointer to it and the line
// writer reads it. Sets are plain values and are never shared between documents.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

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

// A span's text and flags, the key under which a span may be drawn as a glyph.
struct GlyphKey {
  std::string text;
  bool bold = false;
  bool italic = false;
  bool code = false;
  bool strikeout = false;

  friend bool operator==(const GlyphKey&, const GlyphKey&) = default;
};

// Orders keys and lets a Span be looked up without building a key from it.
struct GlyphKeyLess {
  using is_transparent = void;
  using Tied = std::tuple<std::string_view, bool, bool, bool, bool>;

  template <typename T>
  static Tied tie(const T& key) {
    return {key.text, key.bold, key.italic, key.code, key.strikeout};
  }

  bool operator()(const GlyphKey& a, const GlyphKey& b) const { return tie(a) < tie(b); }
  bool operator()(const GlyphKey& a, const Span& b) const { return tie(a) < tie(b); }
  bool operator()(const Span& a, const GlyphKey& b) const { return tie(a) < tie(b); }
};

using GlyphReplacements = std::map<GlyphKey, StyledGlyph, GlyphKeyLess>;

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
  // Spans drawn as a glyph instead of their text. The program adds no entry.
  GlyphReplacements glyph_replacements;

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
