/*
 * Builds the style set in two steps: a full table of defaults, then overrides that change chosen
 * fields in place. The overrides must come second, since most of them set only a colour and rely
 * on the attributes, alignments and glyphs already there.
 */
#include "style/style.h"

namespace velmark {

namespace {

constexpr char32_t BULLET = U'\u2022';            // •
constexpr char32_t PROGRAM_BULLET = U'\u27E1';    // ⟡
constexpr char32_t RIGHT_HALF_BLOCK = U'\u2590';  // ▐
constexpr char32_t HORIZONTAL_BAR = U'\u2015';    // ―

constexpr TextStyle foreground(TermColor color, AttributeSet attributes = {}) {
  return {color, std::nullopt, attributes};
}

}  // namespace

StyleSet default_style_set() {
  StyleSet set;
  set.paragraph = {};
  set.code_block = {{TermColor::indexed(249), TermColor::indexed(235), {}}, ColumnAlignment::Unspecified};
  set.headers[1] = {{std::nullopt, std::nullopt, {TextAttribute::Bold, TextAttribute::Underlined}},
                    ColumnAlignment::Center};
  // Levels count from 1, so this runs up to and including 8; the index operator subtracts 1, and
  // its at() throws for a level outside 1 to 8.
  for (std::size_t level = 2; level <= HeaderStyles::LEVELS; ++level) {
    set.headers[level] = {{std::nullopt, std::nullopt, {TextAttribute::Underlined}},
                          ColumnAlignment::Unspecified};
  }
  set.table_border = {foreground(TermColor::indexed(239)), ColumnAlignment::Unspecified};
  set.bold = {std::nullopt, std::nullopt, {TextAttribute::Bold}};
  set.italic = {std::nullopt, std::nullopt, {TextAttribute::Italic}};
  set.strikeout = {std::nullopt, std::nullopt, {TextAttribute::CrossedOut}};
  set.inline_code = {TermColor::indexed(249), TermColor::indexed(235), {}};
  set.ellipsis = {};
  set.bullet = {BULLET, foreground(TermColor::indexed(240))};
  set.quote_mark = {RIGHT_HALF_BLOCK, foreground(TermColor::indexed(244), {TextAttribute::Bold})};
  set.horizontal_rule = {HORIZONTAL_BAR, foreground(TermColor::indexed(238))};
  return set;
}

// Attributes and alignment stay, so level 1 remains bold, underlined and centred.
void set_headers_foreground(StyleSet& style_set, TermColor color) {
  for (LineStyle& header : style_set.headers) header.text_style.foreground = color;
}

void apply_program_overrides(StyleSet& style_set) {
  set_headers_foreground(style_set, TermColor::rgb(255, 187, 0));
  style_set.bold.foreground = TermColor::Cyan;
  style_set.italic.foreground = TermColor::Magenta;
  style_set.italic.background = TermColor::rgb(30, 30, 40);
  // The bullet is replaced whole, glyph and both colours, while the quote mark below changes only
  // its foreground and keeps its half block and bold.
  style_set.bullet = {PROGRAM_BULLET, {TermColor::Yellow, TermColor::Blue, {}}};
  style_set.quote_mark.style.foreground = TermColor::Yellow;
  style_set.paragraph.text_style.foreground = TermColor::Blue;
}

StyleSet program_style_set() {
  StyleSet set = default_style_set();
  apply_program_overrides(set);
  return set;
}

}  // namespace velmark
