// Terminal columns of text, by the Unicode 15.1 character data: a tab 4 (it is
// written as four spaces), other control characters 0, printable ASCII 1, nonspacing and enclosing marks and
// format characters 0 (except U+00AD), Hangul medial vowels and final consonants 0, wide and fullwidth
// characters 2, everything else 1. Every width in layout and writing uses this.
#pragma once

#include <cstddef>
#include <string_view>

namespace velmark {

// The columns of a tab, which the writer puts out as that many spaces.
inline constexpr int TAB_WIDTH = 4;

// Columns of an ASCII character (below 0x80), answered without the table.
constexpr int ascii_width(unsigned char c) {
  if (c >= 0x20) return c == 0x7F ? 0 : 1;
  return c == '\t' ? TAB_WIDTH : 0;
}

// Columns of one code point.
[[nodiscard]] int codepoint_width(char32_t c);

// Whether `byte` may begin a character that is not written as it stands: a C0
// control (tab included), DEL, or C2, the lead byte of every C1 control. All of
// these but the tab, and C2 itself, measure 0 columns.
constexpr bool may_begin_terminal_control(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F || byte == 0xC2;
}

// Sum of codepoint_width over the characters of `text`. Invalid UTF-8 bytes count
// as U+FFFD.
[[nodiscard]] std::size_t display_width(std::string_view text);

// The display width of a text, and whether one of its bytes is one
// may_begin_terminal_control marks: found in the same look at every byte.
struct MeasuredText {
  std::size_t width = 0;
  bool may_hold_controls = false;
};
[[nodiscard]] MeasuredText measure_text(std::string_view text);

}  // namespace velmark
