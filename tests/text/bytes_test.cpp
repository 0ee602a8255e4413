// The word-at-a-time byte tests against the byte-at-a-time answer, for every byte
// value at every place of a word, alone and after a byte that is itself marked
// (where borrows and carries could mark a neighbour wrongly).
#include "text/bytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>

namespace velmark::bytes {
namespace {

using Word = std::array<unsigned char, WORD_SIZE>;

std::uint64_t word_of(const Word& bytes) { return load_word(reinterpret_cast<const char*>(bytes.data())); }

// The index of the first byte `in_class` says yes to, if any.
template <class InClass>
std::optional<std::size_t> first_in(const Word& bytes, InClass in_class) {
  for (std::size_t i = 0; i < WORD_SIZE; ++i) {
    if (in_class(bytes[i])) return i;
  }
  return std::nullopt;
}

// Checks `bits_of` on words of `filler` holding each byte value at each place, and
// on words whose byte before that place is each byte value too.
template <class BitsOf, class InClass>
void expect_first_mark_exact(BitsOf bits_of, InClass in_class, unsigned char filler) {
  for (std::size_t at = 0; at < WORD_SIZE; ++at) {
    for (int value = 0; value < 256; ++value) {
      for (int before = -1; before < 256; ++before) {
        if (before >= 0 && at == 0) break;
        Word bytes;
        bytes.fill(filler);
        bytes[at] = static_cast<unsigned char>(value);
        if (before >= 0) bytes[at - 1] = static_cast<unsigned char>(before);
        const std::uint64_t bits = bits_of(word_of(bytes));
        const std::optional<std::size_t> expected = first_in(bytes, in_class);
        ASSERT_EQ(bits != 0, expected.has_value()) << at << ' ' << value << ' ' << before;
        if (expected) {
          ASSERT_EQ(first_marked(bits), *expected) << at << ' ' << value << ' ' << before;
        }
      }
    }
  }
}

TEST(Bytes, NonAscii) {
  expect_first_mark_exact(
      non_ascii_bits, [](unsigned char b) { return b >= 0x80; }, 'a');
}

TEST(Bytes, EqualToAByte) {
  for (const unsigned char wanted : {0x00, 0x1B, 0x5B, 0x5D, 0xC2, 0xFF}) {
    const unsigned char filler = wanted == 'a' ? 'b' : 'a';
    expect_first_mark_exact([&](std::uint64_t word) { return equal_bits(word, wanted); },
                            [&](unsigned char b) { return b == wanted; }, filler);
  }
}

TEST(Bytes, BelowAnAsciiByte) {
  for (const unsigned char n : {0x01, 0x20, 0x80}) {
    expect_first_mark_exact([&](std::uint64_t word) { return below_bits(word, n); },
                            [&](unsigned char b) { return b < n; }, 0xFF);
  }
}

TEST(Bytes, OutsideAnAsciiRange) {
  for (const unsigned char low : {0x01, 0x20, 0x21, 0x7F}) {
    expect_first_mark_exact([&](std::uint64_t word) { return outside_ascii_bits(word, low); },
                            [&](unsigned char b) { return b < low || b >= 0x7F; }, 0x7E);
  }
}

TEST(Bytes, AllPrintableAscii) {
  for (int value = 0; value < 256; ++value) {
    Word bytes;
    bytes.fill(' ');
    bytes[5] = static_cast<unsigned char>(value);
    EXPECT_EQ(all_printable_ascii(word_of(bytes)), value >= 0x20 && value <= 0x7E) << value;
  }
}

}  // namespace
}  // namespace velmark::bytes
