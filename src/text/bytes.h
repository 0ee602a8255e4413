// Byte-class tests on eight bytes at a time, for scanning runs of ASCII text.
//
// A word is eight bytes loaded in memory order; on the little-endian machines the
// program runs on, byte i of the text is bits 8i..8i+7 of the word. Each `*_bits`
// function returns a mask with bit 7 of a byte set where that byte is in the class;
// where the mask is exact and where it may over-mark is said with each function.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmark::bytes {

static_assert(std::endian::native == std::endian::little, "first_marked assumes little-endian words");

inline constexpr std::size_t WORD_SIZE = 8;
inline constexpr std::uint64_t EACH_BYTE = 0x0101010101010101u;
inline constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;

// The eight bytes at `from`, which must all be readable.
inline std::uint64_t load_word(const char* from) {
  std::uint64_t word;
  std::memcpy(&word, from, sizeof word);
  return word;
}

// Bytes of 0x80 and above: the lead and continuation bytes of UTF-8. Exact.
constexpr std::uint64_t non_ascii_bits(std::uint64_t word) { return word & HIGH_BITS; }

// Bytes equal to zero. Exact for the lowest marked byte; a borrow out of a zero
// byte may also mark a 0x01 byte right above it, so only the first mark is sure.
constexpr std::uint64_t zero_bits(std::uint64_t word) { return (word - EACH_BYTE) & ~word & HIGH_BITS; }

// ASCII bytes below `n`, which must lie in 0x01..0x80. Exact for the lowest mark,
// as zero_bits is: only a marked byte borrows from the byte above it.
constexpr std::uint64_t below_bits(std::uint64_t word, unsigned char n) {
  return (word - EACH_BYTE * n) & ~word & HIGH_BITS;
}

// Bytes equal to `byte`; the same exactness as zero_bits.
constexpr std::uint64_t equal_bits(std::uint64_t word, unsigned char byte) {
  return zero_bits(word ^ (EACH_BYTE * byte));
}

// Bytes that are not ASCII in the range [low, 0x7E]: below `low`, DEL, or 0x80 and
// above. A byte below `low` sets bit 7 of (x - low) by the borrow, DEL sets it in
// (x + 1); borrows and carries cross into the next byte only out of a byte that is
// itself marked, so the lowest mark is exact and "no mark" means every byte is in
// the range. `low` must lie in 0x01..0x7F.
constexpr std::uint64_t outside_ascii_bits(std::uint64_t word, unsigned char low) {
  return (word | (word - EACH_BYTE * low) | (word + EACH_BYTE)) & HIGH_BITS;
}

// Whether every byte is printable ASCII, U+0020 to U+007E.
constexpr bool all_printable_ascii(std::uint64_t word) { return outside_ascii_bits(word, 0x20) == 0; }

// The index, 0 to 7, of the lowest marked byte of a nonzero mask.
constexpr std::size_t first_marked(std::uint64_t bits) {
  return static_cast<std::size_t>(std::countr_zero(bits)) / 8;
}

}  // namespace velmark::bytes
