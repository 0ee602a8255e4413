// Keeping a document's own text from driving the terminal it is later shown on.
//
// ESC (U+001B) starts every escape and control sequence of a 7-bit terminal, and
// the C1 controls U+0080 to U+009F (among them CSI, OSC and DCS) start them on
// terminals that honour 8-bit controls. A README holding them could set a
// viewer's window title, write its clipboard or hide text, so they are dropped
// from document text. So are the other C0 controls and DEL: a carriage return or
// backspaces can hide the start of a line from a reader (a command shown as
// harmless), and shift-out garbles the terminal. All of these have display width
// 0, so dropping them changes no layout.
//
// A tab is written as the four spaces it was measured as: a terminal would move it
// to its next tab stop, up to eight columns on, and break the layout.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "layout/display_width.h"
#include "text/bytes.h"

namespace velmark {

// What a tab of document text is written as.
inline constexpr std::string_view TAB_AS_SPACES = "    ";
static_assert(TAB_AS_SPACES.size() == TAB_WIDTH);

// Whether one of the eight bytes of `word` is one may_begin_terminal_control marks.
[[nodiscard]] constexpr bool word_may_hold_terminal_controls(std::uint64_t word) {
  return (bytes::below_bits(word, 0x20) | bytes::equal_bits(word, 0x7F) | bytes::equal_bits(word, 0xC2)) != 0;
}

// The position of the first byte of `text` that may begin a terminal control, or
// text.size(). Looks at eight bytes at a time.
[[nodiscard]] std::size_t find_terminal_control(std::string_view text);

// For `text` starting at a byte find_terminal_control found: the length of the
// control there (1 for a C0 control, a tab included, or DEL, 2 for a C1 control),
// or 0 when that byte is the lead byte of some other character and is kept.
[[nodiscard]] std::size_t terminal_control_length(std::string_view text);

// False when `text` can be written as it stands: no terminal control, no tab.
// Texts of up to sixteen bytes, nearly every piece a writer puts, are looked at as
// two overlapping words (or halves) without a loop or a call.
[[nodiscard]] inline bool may_hold_terminal_controls(std::string_view text) {
  const char* at = text.data();
  const std::size_t n = text.size();
  if (n > 2 * bytes::WORD_SIZE) return find_terminal_control(text) != n;
  if (n >= bytes::WORD_SIZE) {
    return word_may_hold_terminal_controls(bytes::load_word(at)) ||
           word_may_hold_terminal_controls(bytes::load_word(at + n - bytes::WORD_SIZE));
  }
  if (n >= 4) {
    std::uint32_t head;
    std::uint32_t tail;
    std::memcpy(&head, at, sizeof head);
    std::memcpy(&tail, at + n - sizeof tail, sizeof tail);
    return word_may_hold_terminal_controls(std::uint64_t{head} << 32 | tail);
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (may_begin_terminal_control(static_cast<unsigned char>(at[i]))) return true;
  }
  return false;
}

// Whether the lines of the document `text` hold a terminal control or a tab, for
// one look at a whole document. Line feeds, and carriage returns right before
// them, end lines and never reach a line's text, so they do not count; nor does
// the lead byte C2 of a character other than a C1 control (a no-break space, a
// copyright sign).
[[nodiscard]] bool lines_hold_terminal_controls(std::string_view text);

// Hands `put` (called with std::string_view) the bytes `text` is written as, in
// order: the text without its terminal controls, each tab as TAB_AS_SPACES.
template <typename Put>
void for_each_written_part(std::string_view text, Put&& put) {
  while (!text.empty()) {
    const std::size_t clean = find_terminal_control(text);
    if (clean != 0) put(text.substr(0, clean));
    text.remove_prefix(clean);
    if (text.empty()) return;
    if (text.front() == '\t') {
      put(TAB_AS_SPACES);
      text.remove_prefix(1);
      continue;
    }
    const std::size_t control = terminal_control_length(text);
    if (control == 0) put(text.substr(0, 1));  // the lead byte of some other character: kept
    text.remove_prefix(control == 0 ? 1 : control);
  }
}

// Appends `text` to `out` as it is written (see for_each_written_part).
void append_without_terminal_controls(std::string& out, std::string_view text);

}  // namespace velmark
