// Keeping a document's own text from driving the terminal it is later shown on.
//
// ESC (U+001B) starts every escape and control sequence of a 7-bit terminal, and
// the C1 controls U+0080 to U+009F (among them CSI, OSC and DCS) start them on
// terminals that honour 8-bit controls. A README holding them could set a
// viewer's window title, write its clipboard or hide text, so they are dropped
// from document text. Both have display width 0, so dropping them changes no
// layout. Every other character, tab and carriage return included, is kept.
#pragma once

#include <string>
#include <string_view>

namespace velmark {

// Appends `text` to `out` without ESC and without the UTF-8 encoded C1 controls
// (the byte pairs C2 80 to C2 9F).
void append_without_terminal_controls(std::string& out, std::string_view text);

// False when `text` certainly holds no ESC and no C1 control, so that it can be
// copied as it is. Meant for short texts: it looks at every byte.
[[nodiscard]] inline bool may_hold_terminal_controls(std::string_view text) {
  bool found = false;
  for (char c : text) found |= c == '\x1b' || c == '\xc2';
  return found;
}

}  // namespace velmark
