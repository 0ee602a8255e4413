#include "layout/display_width.h"

#include <cstdint>
#include <cstring>

#include "text/utf8.h"

namespace velmark {
namespace {

#include "layout/width_table.inc"

constexpr char32_t LAST_CODE_POINT = 0x10FFFF;

constexpr std::uint64_t EACH_BYTE = 0x0101010101010101;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080;

// Whether all eight bytes of `word` are printable ASCII (U+0020..U+007E), the
// common case that needs neither decoding nor a table. A byte at or above 0x80 has
// its high bit set; one below 0x20 sets it in (x - 0x20) by the borrow, and 0x7F
// sets it in (x + 1). Borrows and carries cross into the next byte only from a byte
// that already answers no, so the yes-or-no answer is exact.
constexpr bool all_printable_ascii(std::uint64_t word) {
  return ((word | (word - EACH_BYTE * 0x20) | (word + EACH_BYTE)) & HIGH_BITS) == 0;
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
      const std::size_t left = text.size() - pos;
      if (left >= sizeof word) {
        std::memcpy(&word, text.data() + pos, sizeof word);
        if (all_printable_ascii(word)) {
          width += sizeof word;
          pos += sizeof word;
          continue;
        }
      } else if (text.size() >= sizeof word) {
        // The last few bytes, looked at in the word that ends the text. It overlaps
        // bytes already counted; when all eight are printable, so are the ones left.
        std::memcpy(&word, text.data() + text.size() - sizeof word, sizeof word);
        if (all_printable_ascii(word)) return width + left;
      } else if (left >= 4) {
        // A short text of four to seven bytes: two overlapping halves cover it.
        std::uint32_t head, tail;
        std::memcpy(&head, text.data() + pos, sizeof head);
        std::memcpy(&tail, text.data() + text.size() - sizeof tail, sizeof tail);
        if (all_printable_ascii(std::uint64_t{head} | std::uint64_t{tail} << 32)) return width + left;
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
