// Texts the user gave, made safe to show on the terminal in a message.
//
// A typed word or a path can hold any bytes. Echoed as they are, ESC and the C1
// controls would let them drive the terminal the message is shown on, and invalid
// UTF-8 would make the message itself invalid text.
#pragma once

#include <string>
#include <string_view>

namespace velmark {

// The form usage errors echo a typed word in: every invalid UTF-8 byte becomes
// U+FFFD, ESC and the C1 controls (U+0080 to U+009F) are left out, and every other
// character is kept.
[[nodiscard]] std::string printable(std::string_view text);

}  // namespace velmark
