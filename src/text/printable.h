// Texts the user gave, made safe to show on the terminal in a message.
//
// A typed word or a path can hold any bytes. Echoed as they are, ESC and the C1
// controls would let them drive the terminal the message is shown on, and invalid
// UTF-8 would make the message itself invalid text. There are two forms, each
// kept to its own bytes: usage errors leave the controls out of a typed word,
// reports show every doubtful byte of a path as «\xNN».
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "text/utf8.h"

namespace velmark {

// The form usage errors echo a typed word in: every invalid UTF-8 byte becomes
// U+FFFD, ESC and the C1 controls (U+0080 to U+009F) are left out, and every other
// character is kept.
[[nodiscard]] std::string printable(std::string_view text);

// The form reports show a path in: one line of text that no terminal takes for a
// control. Each byte of a C0 control, of DEL, of a C1 control's two-byte form and
// of invalid UTF-8 is written as «\xNN» (two lower-case hex digits); every other
// byte is written as it is. «a\nb» (with a real line feed) shows as «a\x0ab».
//
// Calls `put(std::string_view)` with the consecutive pieces of the escaped form, so
// that callers can write it anywhere without building it first.
template <class Put>
void put_escaped_path(std::string_view path, Put&& put) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::size_t plain_from = 0;
  std::size_t at = 0;
  const auto escape = [&](std::size_t count) {
    put(path.substr(plain_from, at - plain_from));
    for (std::size_t i = 0; i < count; ++i) {
      const auto byte = static_cast<unsigned char>(path[at + i]);
      const char escaped[4] = {'\\', 'x', HEX[byte >> 4], HEX[byte & 0xF]};
      put(std::string_view(escaped, sizeof escaped));
    }
    at += count;
    plain_from = at;
  };
  while (at < path.size()) {
    const auto byte = static_cast<unsigned char>(path[at]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7F) {
        escape(1);
      } else {
        ++at;
      }
      continue;
    }
    const DecodedChar c = decode_utf8(path, at);
    if (is_invalid(c)) {
      escape(1);  // the next byte may start a good sequence again
    } else if (c.value <= 0x9F) {
      escape(2);  // U+0080 to U+009F
    } else {
      at += c.length;
    }
  }
  put(path.substr(plain_from));
}

// The escaped form of `path` as one string.
[[nodiscard]] std::string escaped_path(std::string_view path);

}  // namespace velmark
