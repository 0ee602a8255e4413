// Paths shown in reports: one line of text that no terminal takes for a control.
//
// Each byte of a C0 control, of DEL, of a C1 control's two-byte form and of
// invalid UTF-8 is written as «\xNN» (two lower-case hex digits); every other byte
// is written as it is. «a\nb» (with a real line feed) shows as «a\x0ab».
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmark {

// The length of the well-formed UTF-8 sequence that starts `text`, or 0 when it
// does not start with one (empty text included).
[[nodiscard]] std::size_t utf8_sequence_length(std::string_view text);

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
    const std::size_t length = utf8_sequence_length(path.substr(at));
    if (length == 0) {
      escape(1);  // the next byte may start a good sequence again
    } else if (byte == 0xC2 && static_cast<unsigned char>(path[at + 1]) < 0xA0) {
      escape(2);  // U+0080 to U+009F
    } else {
      at += length;
    }
  }
  put(path.substr(plain_from));
}

[[nodiscard]] std::string escaped_path(std::string_view path);

}  // namespace velmark
