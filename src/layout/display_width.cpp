#include "layout/display_width.h"

#include <cstdint>

#include "markdown/unicode.h"

namespace velmark {
namespace {

#include "layout/width_table.inc"

constexpr char32_t LAST_CODE_POINT = 0x10FFFF;

}  // namespace

int codepoint_width(char32_t c) {
  if (c < 0x7F) return c < 0x20 ? 0 : 1;
  // Values beyond Unicode are measured like U+FFFD, the stand-in for bad input.
  if (c > LAST_CODE_POINT) c = U'\uFFFD';
  const unsigned block = WIDTH_BLOCK_INDEX[c >> WIDTH_BLOCK_SHIFT];
  const unsigned offset = c & ((1u << WIDTH_BLOCK_SHIFT) - 1);
  return (WIDTH_BLOCKS[block][offset / 4] >> (2 * (offset % 4))) & 3;
}

std::size_t display_width(std::string_view text) {
  std::size_t width = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      // ASCII needs no decoding and no table.
      width += byte >= 0x20 && byte != 0x7F;
      ++pos;
      continue;
    }
    const DecodedChar c = decode_utf8(text, pos);
    width += static_cast<std::size_t>(codepoint_width(c.value));
    pos += c.length;
  }
  return width;
}

}  // namespace velmark
