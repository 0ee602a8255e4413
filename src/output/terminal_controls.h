// Keeping a document's own text from driving the terminal it is later shown on.
//
// ESC (U+001B) starts every escape and control sequence of a 7-bit terminal, and
// the C1 controls U+0080 to U+009F (among them CSI, OSC and DCS) start them on
// terminals that honour 8-bit controls. A README holding them could set a
// viewer's window title, write its clipboard or hide text, so they are dropped
// from document text. Both have display width 0, so dropping them changes no
// layout. Every other character, tab and carriage return included, is kept.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace velmark {

// Appends `text` to `out` without ESC and without the UTF-8 encoded C1 controls
// (the byte pairs C2 80 to C2 9F).
void append_without_terminal_controls(std::string& out, std::string_view text);

// False when `text` holds no ESC byte and no C2 byte (the lead byte of every C1
// control), so that it can be copied as it is. Looks at eight bytes at a time.
[[nodiscard]] inline bool may_hold_terminal_controls(std::string_view text) {
  constexpr std::uint64_t ONES = 0x0101010101010101u;
  constexpr std::uint64_t HIGHS = 0x8080808080808080u;
  // Nonzero exactly when some byte of `word` is zero.
  const auto has_zero_byte = [](std::uint64_t word) { return ((word - ONES) & ~word & HIGHS) != 0; };
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (has_zero_byte(word ^ (ONES * 0x1B)) || has_zero_byte(word ^ (ONES * 0xC2))) return true;
  }
  for (; i < text.size(); ++i) {
    if (text[i] == '\x1b' || text[i] == '\xc2') return true;
  }
  return false;
}

}  // namespace velmark
