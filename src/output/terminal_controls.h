// Keeping a document's own text from driving the terminal it is later shown on.
//
// ESC (U+001B) starts every escape and control sequence of a 7-bit terminal, and
// the C1 controls U+0080 to U+009F (among them CSI, OSC and DCS) start them on
// terminals that honour 8-bit controls. A README holding them could set a
// viewer's window title, write its clipboard or hide text, so they are dropped
// from document text. So are the other C0 controls and DEL: a carriage return or
// backspaces can hide the start of a line from a reader (a command shown as
// harmless), and shift-out garbles the terminal. Tab is kept. All of these have
// display width 0, so dropping them changes no layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/bytes.h"

namespace velmark {

// Appends `text` to `out` without its C0 controls other than tab, without DEL and
// without the UTF-8 encoded C1 controls (the byte pairs C2 80 to C2 9F).
void append_without_terminal_controls(std::string& out, std::string_view text);

// Whether `byte` may begin a terminal control: a C0 control other than tab, DEL,
// or C2, the lead byte of every C1 control.
constexpr bool may_begin_terminal_control(unsigned char byte) {
  return (byte < 0x20 && byte != '\t') || byte == 0x7F || byte == 0xC2;
}

// Whether one of the eight bytes of `word` may begin a terminal control, or is a
// tab (which the word test cannot tell from the other C0 controls).
[[nodiscard]] constexpr bool word_may_hold_terminal_controls(std::uint64_t word) {
  return (bytes::below_bits(word, 0x20) | bytes::equal_bits(word, 0x7F) | bytes::equal_bits(word, 0xC2)) != 0;
}

// The position of the first byte of `text` that may begin a terminal control, or
// text.size(). Looks at eight bytes at a time.
[[nodiscard]] std::size_t find_terminal_control(std::string_view text);

// For `text` starting at a byte find_terminal_control found: the length of the
// control there (1 for a C0 control or DEL, 2 for a C1 control), or 0 when that
// byte is the lead byte of some other character and is kept.
[[nodiscard]] std::size_t terminal_control_length(std::string_view text);

// False when `text` holds no byte that may begin a terminal control, so that it
// can be copied as it is.
[[nodiscard]] inline bool may_hold_terminal_controls(std::string_view text) {
  return find_terminal_control(text) != text.size();
}

}  // namespace velmark
