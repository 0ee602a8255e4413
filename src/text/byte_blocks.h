// Byte searches sixteen bytes at a time, for the scans that skip long runs of
// ordinary text: to the next inline marker, bracket or tag, or past ASCII.
//
// x86-64 always has SSE2, which compares sixteen bytes in one instruction; other
// machines take the same answers from a plain loop.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmark::bytes {

inline constexpr std::size_t BLOCK_SIZE = 16;

// Bit i set where byte i of the sixteen at `from` is one of `Set`.
template <unsigned char... Set>
inline unsigned block_matches(const char* from) {
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  __m128i hits = _mm_setzero_si128();
  ((hits = _mm_or_si128(hits, _mm_cmpeq_epi8(block, _mm_set1_epi8(static_cast<char>(Set))))), ...);
  return static_cast<unsigned>(_mm_movemask_epi8(hits));
#else
  unsigned mask = 0;
  for (std::size_t i = 0; i < BLOCK_SIZE; ++i) {
    const auto byte = static_cast<unsigned char>(from[i]);
    if (((byte == Set) || ...)) mask |= 1u << i;
  }
  return mask;
#endif
}

// Bit i set where byte i of the sixteen at `from` is 0x80 or above.
inline unsigned block_non_ascii(const char* from) {
#if defined(__SSE2__)
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from))));
#else
  unsigned mask = 0;
  for (std::size_t i = 0; i < BLOCK_SIZE; ++i) {
    if (static_cast<unsigned char>(from[i]) >= 0x80) mask |= 1u << i;
  }
  return mask;
#endif
}

// Bit i set where byte i of the sixteen at `from` lies below `Limit`.
template <unsigned char Limit>
inline unsigned block_below(const char* from) {
  static_assert(Limit > 0);
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i clamped = _mm_min_epu8(block, _mm_set1_epi8(static_cast<char>(Limit - 1)));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(clamped, block)));
#else
  unsigned mask = 0;
  for (std::size_t i = 0; i < BLOCK_SIZE; ++i) {
    if (static_cast<unsigned char>(from[i]) < Limit) mask |= 1u << i;
  }
  return mask;
#endif
}

// Bit i set where byte i of the sixteen at `from` is not ASCII in [Low, 0x7E]: below
// `Low`, DEL, or 0x80 and above.
template <unsigned char Low>
inline unsigned block_outside_ascii(const char* from) {
  static_assert(Low > 0 && Low < 0x7F);
#if defined(__SSE2__)
  // One added to a byte in the range gives Low + 1 to 0x7F, above `Low` as a signed
  // byte; DEL gives -128, and a byte from 0x80 up -127 to 0.
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
  const __m128i inside =
      _mm_cmpgt_epi8(_mm_add_epi8(block, _mm_set1_epi8(1)), _mm_set1_epi8(static_cast<char>(Low)));
  return static_cast<unsigned>(_mm_movemask_epi8(inside)) ^ 0xFFFFu;
#else
  unsigned mask = 0;
  for (std::size_t i = 0; i < BLOCK_SIZE; ++i) {
    const auto byte = static_cast<unsigned char>(from[i]);
    if (byte < Low || byte >= 0x7F) mask |= 1u << i;
  }
  return mask;
#endif
}

// Whether any of the 64 bytes at `from` is 0x80 or above: four blocks folded into
// one test, for the long runs of ASCII a README is made of.
inline bool any_non_ascii_in_four_blocks(const char* from) {
#if defined(__SSE2__)
  const auto load = [from](std::size_t block) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + block * BLOCK_SIZE));
  };
  const __m128i folded = _mm_or_si128(_mm_or_si128(load(0), load(1)), _mm_or_si128(load(2), load(3)));
  return _mm_movemask_epi8(folded) != 0;
#else
  unsigned mask = 0;
  for (std::size_t block = 0; block < 4; ++block) mask |= block_non_ascii(from + block * BLOCK_SIZE);
  return mask != 0;
#endif
}

// Whether all 64 bytes at `from` are printable ASCII, 0x20 to 0x7E. One added to
// such a byte gives 0x21 to 0x7F, above 0x20 as a signed byte, while DEL gives
// -128 and a byte from 0x80 up -127 to 0: one add and one compare a block, and
// the four blocks folded into one test.
inline bool all_printable_in_four_blocks(const char* from) {
#if defined(__SSE2__)
  const auto printable = [from](std::size_t block) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + block * BLOCK_SIZE));
    return _mm_cmpgt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(1)), _mm_set1_epi8(0x20));
  };
  const __m128i all =
      _mm_and_si128(_mm_and_si128(printable(0), printable(1)), _mm_and_si128(printable(2), printable(3)));
  return _mm_movemask_epi8(all) == 0xFFFF;
#else
  for (std::size_t i = 0; i < 4 * BLOCK_SIZE; ++i) {
    const auto byte = static_cast<unsigned char>(from[i]);
    if (byte < 0x20 || byte >= 0x7F) return false;
  }
  return true;
#endif
}

// The first position at or after `pos` where the block masks of `text` have a bit
// set, or text.size(); `is_match` answers for one byte where the text is shorter
// than a block. The bytes after the last whole block are tested in the block that
// ends the text, which overlaps bytes already passed, so no byte is read outside
// the text and none is tested one at a time.
template <typename BlockMask, typename IsMatch>
inline std::size_t find_in_blocks(std::string_view text, std::size_t pos, BlockMask block_mask,
                                  IsMatch is_match) {
  const std::size_t size = text.size();
  if (size >= BLOCK_SIZE) {
    // The last whole block starts here; compared with it, the loop keeps one count.
    const std::size_t last_block = size - BLOCK_SIZE;
    for (; pos <= last_block; pos += BLOCK_SIZE) {
      if (const unsigned mask = block_mask(text.data() + pos); mask != 0) {
        return pos + static_cast<std::size_t>(std::countr_zero(mask));
      }
    }
    if (pos == size) return size;
    const unsigned mask = block_mask(text.data() + size - BLOCK_SIZE) >> (BLOCK_SIZE - (size - pos));
    return mask == 0 ? size : pos + static_cast<std::size_t>(std::countr_zero(mask));
  }
  while (pos < size && !is_match(static_cast<unsigned char>(text[pos]))) ++pos;
  return pos;
}

// For each byte value, whether it is one of `Set`.
template <unsigned char... Set>
inline constexpr std::array<bool, 256> BYTE_SET = [] {
  std::array<bool, 256> table{};
  ((table[Set] = true), ...);
  return table;
}();

// The position of the first byte of `text` at or after `pos` that is one of `Set`,
// or text.size(). In a text shorter than a block, a byte of a set of more than two
// is looked up in a table rather than compared with each.
template <unsigned char... Set>
inline std::size_t find_first_of(std::string_view text, std::size_t pos) {
  return find_in_blocks(
      text, pos, [](const char* from) { return block_matches<Set...>(from); },
      [](unsigned char byte) {
        if constexpr (sizeof...(Set) > 2) {
          return BYTE_SET<Set...>[byte];
        } else {
          return ((byte == Set) || ...);
        }
      });
}

// The position of the first line feed at or after `pos`, or text.size(): lines
// are taken two blocks a step.
inline std::size_t find_line_feed(std::string_view text, std::size_t pos) {
  if (text.size() >= 2 * BLOCK_SIZE) {
    const std::size_t last_pair = text.size() - 2 * BLOCK_SIZE;
    for (; pos <= last_pair; pos += 2 * BLOCK_SIZE) {
      const unsigned low = block_matches<'\n'>(text.data() + pos);
      const unsigned high = block_matches<'\n'>(text.data() + pos + BLOCK_SIZE);
      if ((low | high) != 0)
        return pos + static_cast<std::size_t>(std::countr_zero(low | high << BLOCK_SIZE));
    }
  }
  return find_first_of<'\n'>(text, pos);
}

// The position of the last byte of `text` that is one of `Set`, or npos. Blocks are
// tested from the end back; the first bytes, short of a block, one at a time.
template <unsigned char... Set>
inline std::size_t find_last_of(std::string_view text) {
  std::size_t end = text.size();
  for (; end >= BLOCK_SIZE; end -= BLOCK_SIZE) {
    if (const unsigned mask = block_matches<Set...>(text.data() + end - BLOCK_SIZE); mask != 0) {
      return end - BLOCK_SIZE + static_cast<std::size_t>(std::bit_width(mask)) - 1;
    }
  }
  while (end > 0) {
    const auto byte = static_cast<unsigned char>(text[--end]);
    if (((byte == Set) || ...)) return end;
  }
  return std::string_view::npos;
}

// Copies `n` bytes from `from` to `to` a block at a time: as many as 15 bytes past
// the `n` are read and written, so both must be readable, and writable, that far.
inline void copy_blocks(char* to, const char* from, std::size_t n) {
  for (std::size_t done = 0; done < n; done += BLOCK_SIZE) std::memcpy(to + done, from + done, BLOCK_SIZE);
}

// The position of the first byte of `text` at or after `pos` that is 0x80 or
// above, or text.size().
inline std::size_t skip_ascii(std::string_view text, std::size_t pos) {
  if (text.size() >= 4 * BLOCK_SIZE) {
    const std::size_t last_four = text.size() - 4 * BLOCK_SIZE;
    while (pos <= last_four && !any_non_ascii_in_four_blocks(text.data() + pos)) pos += 4 * BLOCK_SIZE;
  }
  return find_in_blocks(
      text, pos, [](const char* from) { return block_non_ascii(from); },
      [](unsigned char byte) { return byte >= 0x80; });
}

// Whether all eight bytes of `word` are printable ASCII, 0x20 to 0x7E: a byte below
// 0x20 borrows into its top bit when 0x20 is taken off it, DEL carries into it when
// one is added, and a byte from 0x80 up has it set already. A borrow or carry that
// runs on into the next byte comes only from a byte that is not printable.
constexpr bool all_printable_in_word(std::uint64_t word) {
  constexpr std::uint64_t ONES = 0x0101010101010101;
  constexpr std::uint64_t TOPS = 0x8080808080808080;
  return ((((word - 0x20 * ONES) & ~word) | (word + ONES) | word) & TOPS) == 0;
}

// Whether every byte of a text shorter than a block is printable ASCII. Its first
// and last eight bytes, or four, overlap and cover it, and are tested as words; a
// text of one to three bytes is covered by its first, middle and last byte.
inline bool is_short_printable_ascii(std::string_view text) {
  const char* const from = text.data();
  const std::size_t size = text.size();
  if (size >= 8) {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::memcpy(&first, from, 8);
    std::memcpy(&last, from + size - 8, 8);
    return all_printable_in_word(first) && all_printable_in_word(last);
  }
  if (size >= 4) {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    std::memcpy(&first, from, 4);
    std::memcpy(&last, from + size - 4, 4);
    return all_printable_in_word(first | std::uint64_t{last} << 32);
  }
  const auto printable = [](char c) { return static_cast<unsigned char>(c - 0x20) < 0x5F; };
  return size == 0 || (printable(from[0]) && printable(from[size / 2]) && printable(from[size - 1]));
}

// Whether every byte of `text` is printable ASCII: none below 0x20, DEL or 0x80 and
// above. A text of 64 bytes or more is taken 64 at a time, its last bytes in the 64
// that end it, which overlap bytes already passed; a shorter one a block at a time.
inline bool is_printable_ascii(std::string_view text) {
  constexpr std::size_t STEP = 4 * BLOCK_SIZE;
  if (text.size() >= STEP) {
    const std::size_t last_step = text.size() - STEP;
    for (std::size_t pos = 0; pos < last_step; pos += STEP) {
      if (!all_printable_in_four_blocks(text.data() + pos)) return false;
    }
    return all_printable_in_four_blocks(text.data() + last_step);
  }
  if (text.size() < BLOCK_SIZE) return is_short_printable_ascii(text);
  return find_in_blocks(
             text, 0, [](const char* from) { return block_outside_ascii<0x20>(from); },
             [](unsigned char byte) { return byte < 0x20 || byte >= 0x7F; }) == text.size();
}

}  // namespace velmark::bytes
