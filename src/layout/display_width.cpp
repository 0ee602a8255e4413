#include "layout/display_width.h"

#include <cstdint>
#include <cstring>

#include "markdown/unicode.h"

namespace velmark {
namespace {

#include "layout/width_table.inc"

constexpr char32_t LAST_CODE_POINT = 0x10FFFF;

constexpr std::uint64_t EACH_BYTE = 0x0101010101010101;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080;

// Whether all eight bytes of `word` are printable ASCII (U+0020..U+007E), the
// common case that needs neither decoding nor a table. The control and DEL tests
// are the usual borrow tricks, exact as yes-or-no answers for bytes below 0x80.
constexpr bool all_printable_ascii(std::uint64_t word) {
  const bool any_high = (word & HIGH_BITS) != 0;
  const bool any_control = ((word - EACH_BYTE * 0x20) & ~word & HIGH_BITS) != 0;
  const std::uint64_t delete_marked = word ^ (EACH_BYTE * 0x7F);
  const bool any_delete = ((delete_marked - EACH_BYTE) & ~delete_marked & HIGH_BITS) != 0;
  return !any_high && !any_control && !any_delete;
}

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
      // ASCII needs no decoding and no table; runs of it are taken eight bytes at once.
      std::uint64_t word;
      if (text.size() - pos >= sizeof word) {
        std::memcpy(&word, text.data() + pos, sizeof word);
        if (all_printable_ascii(word)) {
          width += sizeof word;
          pos += sizeof word;
          continue;
        }
      }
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
