#include "layout/display_width.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "text/byte_blocks.h"
#include "text/bytes.h"
#include "text/utf8.h"

namespace velmark {
namespace {

#include "layout/width_table.inc"

constexpr char32_t LAST_CODE_POINT = 0x10FFFF;

// The columns of a code point up to U+10FFFF, from the table.
int table_width(char32_t c) {
  const unsigned block = WIDTH_BLOCK_INDEX[c >> WIDTH_BLOCK_SHIFT];
  const unsigned offset = c & ((1u << WIDTH_BLOCK_SHIFT) - 1);
  return (WIDTH_BLOCKS[block][offset / 4] >> (2 * (offset % 4))) & 3;
}

}  // namespace

int codepoint_width(char32_t c) {
  if (c < 0x80) return ascii_width(static_cast<unsigned char>(c));
  // Values beyond Unicode are measured like U+FFFD, the stand-in for bad input.
  if (c > LAST_CODE_POINT) c = U'\uFFFD';
  return table_width(c);
}

namespace {

// Bit i set where byte i of the sixteen at `from` is not printable ASCII: one add
// and one compare.
unsigned block_not_printable(const char* from) { return bytes::block_outside_ascii<0x20>(from); }

// display_width, and with it, when `Hint`, measure_text's look for control bytes:
// printable ASCII holds none, so only the bytes measured one at a time are looked at.
template <bool Hint>
MeasuredText measure(std::string_view text) {
  std::size_t width = 0;
  bool controls = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto byte = static_cast<unsigned char>(text[pos]);
    if (byte < 0x80) {
      // ASCII needs no decoding and no table; runs of printable ASCII, one column a
      // byte, are taken sixteen or eight bytes at once.
      const std::size_t left = text.size() - pos;
      if (left >= bytes::BLOCK_SIZE) {
        // The printable run up to the first other byte, at once.
        const unsigned others = block_not_printable(text.data() + pos);
        const std::size_t run =
            others == 0 ? bytes::BLOCK_SIZE : static_cast<std::size_t>(std::countr_zero(others));
        width += run;
        pos += run;
        if (run != 0) continue;
      } else if (text.size() >= bytes::BLOCK_SIZE) {
        // The last few bytes, looked at in the block that ends the text. It overlaps
        // bytes already counted; when the `left` last are printable, that is all.
        const unsigned others = block_not_printable(text.data() + text.size() - bytes::BLOCK_SIZE);
        if (others >> (bytes::BLOCK_SIZE - left) == 0) return {width + left, controls};
      } else if (left >= bytes::WORD_SIZE) {
        if (bytes::all_printable_ascii(bytes::load_word(text.data() + pos))) {
          width += bytes::WORD_SIZE;
          pos += bytes::WORD_SIZE;
          continue;
        }
      } else if (text.size() >= bytes::WORD_SIZE) {
        // The same in the word that ends the text.
        if (bytes::all_printable_ascii(bytes::load_word(text.data() + text.size() - bytes::WORD_SIZE))) {
          return {width + left, controls};
        }
      } else if (left >= 4) {
        // A short text of four to seven bytes: two overlapping halves cover it.
        std::uint32_t head, tail;
        std::memcpy(&head, text.data() + pos, sizeof head);
        std::memcpy(&tail, text.data() + text.size() - sizeof tail, sizeof tail);
        if (bytes::all_printable_ascii(std::uint64_t{head} | std::uint64_t{tail} << 32)) {
          return {width + left, controls};
        }
      }
      if constexpr (Hint) controls |= may_begin_terminal_control(byte);
      width += static_cast<std::size_t>(ascii_width(byte));
      ++pos;
      continue;
    }
    // A well-formed character of three bytes, as most past ASCII in a README are
    // (punctuation, letters of most scripts), is checked and decoded here at once:
    // none of its bytes begins a control, and its value needs no range check.
    if (const utf8_detail::Lead& lead = utf8_detail::LEADS[byte];
        lead.length == 3 && text.size() - pos >= 3) {
      const auto second = static_cast<unsigned char>(text[pos + 1]);
      const auto third = static_cast<unsigned char>(text[pos + 2]);
      if (second >= lead.low && second <= lead.high && utf8_detail::is_continuation(third)) {
        width += static_cast<std::size_t>(
            table_width((byte & 0x0Fu) << 12 | (second & 0x3Fu) << 6 | (third & 0x3Fu)));
        pos += 3;
        continue;
      }
    }
    if constexpr (Hint) controls |= may_begin_terminal_control(byte);
    const DecodedChar c = decode_utf8(text, pos);
    width += static_cast<std::size_t>(codepoint_width(c.value));
    pos += c.length;
  }
  return {width, controls};
}

}  // namespace

std::size_t display_width(std::string_view text) { return measure<false>(text).width; }

MeasuredText measure_text(std::string_view text) { return measure<true>(text); }

}  // namespace velmark
