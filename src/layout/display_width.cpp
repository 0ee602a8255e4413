#include "layout/display_width.h"

#include "markdown/unicode.h"

namespace velmark {

int codepoint_width(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c < 0xA0)) return 0;
  return 1;
}

std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedChar c = decode_utf8(text, pos);
    width += static_cast<std::size_t>(codepoint_width(c.value));
    pos += c.length;
  }
  return width;
}

}  // namespace velmark
