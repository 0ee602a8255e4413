// Decoding checked over every class of byte: every scalar value, every lead byte
// against every second byte, and each continuation class in the later places,
// against the table of well-formed sequences in the Unicode standard (3.9, table
// 3-7). Buffers are allocated to the exact length, so a read past the end is
// caught by AddressSanitizer. Encoding is checked for every value against the bit
// layout the decoding checks start from.
#include "text/utf8.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace velmark {
namespace {

// The bytes a character is written with.
std::string encoded(char32_t c) {
  const auto byte = [](char32_t value) { return static_cast<char>(static_cast<unsigned char>(value)); };
  if (c < 0x80) return {byte(c)};
  if (c < 0x800) return {byte(0xC0 | (c >> 6)), byte(0x80 | (c & 0x3F))};
  if (c < 0x10000) return {byte(0xE0 | (c >> 12)), byte(0x80 | ((c >> 6) & 0x3F)), byte(0x80 | (c & 0x3F))};
  return {byte(0xF0 | (c >> 18)), byte(0x80 | ((c >> 12) & 0x3F)), byte(0x80 | ((c >> 6) & 0x3F)),
          byte(0x80 | (c & 0x3F))};
}

// Decodes the start of `bytes` from a heap buffer of exactly their length.
DecodedChar decode_exact(const std::string& bytes) {
  const std::vector<char> buffer(bytes.begin(), bytes.end());
  return decode_utf8(std::string_view(buffer.data(), buffer.size()), 0);
}

struct ByteRange {
  unsigned char low;
  unsigned char high;
  bool holds(unsigned char b) const { return b >= low && b <= high; }
};

// Table 3-7: the lead bytes and the range each later byte must lie in.
struct WellFormedRow {
  ByteRange lead;
  std::vector<ByteRange> rest;
};

const std::vector<WellFormedRow> WELL_FORMED = {
    {{0x00, 0x7F}, {}},
    {{0xC2, 0xDF}, {{0x80, 0xBF}}},
    {{0xE0, 0xE0}, {{0xA0, 0xBF}, {0x80, 0xBF}}},
    {{0xE1, 0xEC}, {{0x80, 0xBF}, {0x80, 0xBF}}},
    {{0xED, 0xED}, {{0x80, 0x9F}, {0x80, 0xBF}}},
    {{0xEE, 0xEF}, {{0x80, 0xBF}, {0x80, 0xBF}}},
    {{0xF0, 0xF0}, {{0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {{0xF1, 0xF3}, {{0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {{0xF4, 0xF4}, {{0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}},
};

// The length of the well-formed character `bytes` starts with, or 0.
std::size_t well_formed_length(const std::string& bytes) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  for (const WellFormedRow& row : WELL_FORMED) {
    if (!row.lead.holds(b(0))) continue;
    if (bytes.size() < 1 + row.rest.size()) return 0;
    for (std::size_t i = 0; i < row.rest.size(); ++i) {
      if (!row.rest[i].holds(b(1 + i))) return 0;
    }
    return 1 + row.rest.size();
  }
  return 0;
}

// The value of a well-formed character of `length` bytes, by the bit layout.
char32_t value_of(const std::string& bytes, std::size_t length) {
  constexpr std::array<unsigned char, 5> LEAD_BITS = {0, 0x7F, 0x1F, 0x0F, 0x07};
  char32_t value = static_cast<unsigned char>(bytes[0]) & LEAD_BITS[length];
  for (std::size_t i = 1; i < length; ++i)
    value = (value << 6) | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  return value;
}

// A byte of each class that matters after a lead byte: ASCII, the edges of the
// continuation sub-ranges table 3-7 uses, and lead and never-used bytes.
constexpr std::array<unsigned char, 10> CLASS_SAMPLES = {0x00, 0x7F, 0x80, 0x8F, 0x90,
                                                         0x9F, 0xA0, 0xBF, 0xC0, 0xFF};

TEST(DecodeUtf8, EveryScalarValueDecodesToItself) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string bytes = encoded(c);
    const DecodedChar decoded = decode_exact(bytes);
    ASSERT_EQ(decoded.value, c);
    ASSERT_EQ(decoded.length, bytes.size()) << std::hex << static_cast<std::uint32_t>(c);
  }
}

TEST(EncodeUtf8, EveryScalarValueAsItsBytesAndTheRestAsTheReplacementCharacter) {
  for (char32_t c = 0; c <= 0x10FFFF + 2; ++c) {
    const bool scalar = c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    ASSERT_EQ(encode_utf8(c).view(), encoded(scalar ? c : U'\uFFFD'))
        << std::hex << static_cast<std::uint32_t>(c);
  }
  EXPECT_EQ(encode_utf8(0xFFFFFFFF).view(), "\uFFFD");
}

TEST(DecodeUtf8, EveryByteClassAgainstTheTableOfWellFormedSequences) {
  for (int b0 = 0; b0 < 256; ++b0) {
    for (int b1 = 0; b1 < 256; ++b1) {
      for (const unsigned char b2 : CLASS_SAMPLES) {
        for (const unsigned char b3 : CLASS_SAMPLES) {
          const std::string bytes = {static_cast<char>(b0), static_cast<char>(b1), static_cast<char>(b2),
                                     static_cast<char>(b3)};
          const std::size_t length = well_formed_length(bytes);
          const DecodedChar decoded = decode_exact(bytes);
          const DecodedChar expected =
              length == 0 ? DecodedChar{U'\uFFFD', 1} : DecodedChar{value_of(bytes, length), length};
          ASSERT_EQ(decoded.value, expected.value)
              << std::hex << b0 << ' ' << b1 << ' ' << int{b2} << ' ' << int{b3};
          ASSERT_EQ(decoded.length, expected.length)
              << std::hex << b0 << ' ' << b1 << ' ' << int{b2} << ' ' << int{b3};
        }
      }
    }
  }
}

TEST(DecodeUtf8, EveryTruncatedSequenceIsOneInvalidByte) {
  for (const char32_t c : {U'\u0080', U'\u07FF', U'\u0800', U'\uFFFD', U'\U00010000', U'\U0010FFFF'}) {
    const std::string bytes = encoded(c);
    for (std::size_t length = 1; length < bytes.size(); ++length) {
      const DecodedChar decoded = decode_exact(bytes.substr(0, length));
      EXPECT_EQ(decoded.value, U'\uFFFD');
      EXPECT_EQ(decoded.length, 1u);
      EXPECT_TRUE(is_invalid(decoded));
    }
  }
  // A real U+FFFD is a character like any other.
  EXPECT_FALSE(is_invalid(decode_exact(encoded(U'\uFFFD'))));
}

// Whether `bytes` is a run of well-formed characters, by the table.
bool is_well_formed_by_table(const std::string& bytes) {
  for (std::size_t pos = 0; pos < bytes.size();) {
    const std::size_t length = well_formed_length(bytes.substr(pos));
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

TEST(IsWellFormedUtf8, EveryByteClassAgainstTheTableOfWellFormedSequences) {
  // Four bytes alone, where the check takes all but the first character near the
  // end of the text, and with ASCII after them, where it takes them with at least
  // four bytes left.
  for (const std::string tail : {"", "abcd"}) {
    for (int b0 = 0x80; b0 < 256; ++b0) {
      for (int b1 = 0; b1 < 256; ++b1) {
        for (const unsigned char b2 : CLASS_SAMPLES) {
          for (const unsigned char b3 : CLASS_SAMPLES) {
            const std::string bytes = std::string{static_cast<char>(b0), static_cast<char>(b1),
                                                  static_cast<char>(b2), static_cast<char>(b3)} +
                                      tail;
            const std::vector<char> buffer(bytes.begin(), bytes.end());
            ASSERT_EQ(is_well_formed_utf8(std::string_view(buffer.data(), buffer.size())),
                      is_well_formed_by_table(bytes))
                << std::hex << b0 << ' ' << b1 << ' ' << int{b2} << ' ' << int{b3} << ' ' << tail;
          }
        }
      }
    }
  }
}

TEST(IsWellFormedUtf8, AgreesWithDecodingAtEveryPositionOfALongerText) {
  // Positions on both sides of the 16- and 64-byte steps of the ASCII skip, and,
  // with the tails of several lengths, in the last bytes, which are tested in a
  // block that overlaps bytes already passed.
  for (std::size_t at = 0; at <= 140; ++at) {
    const std::string before(at, 'a');
    for (const std::size_t tail : {0, 1, 9, 15, 16, 17, 70}) {
      const std::string after(tail, 'a');
      for (const char* good : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", "\x7F"}) {
        EXPECT_TRUE(is_well_formed_utf8(before + good + after)) << at << " " << tail;
      }
      for (const char* bad :
           {"\xFF", "\x80", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        EXPECT_FALSE(is_well_formed_utf8(before + bad + after)) << at << " " << tail;
      }
      // Characters back to back, and a second one broken.
      EXPECT_TRUE(is_well_formed_utf8(before + "\xE6\x97\xA5\xC3\xA9\xF0\x9F\x98\x80" + after));
      EXPECT_FALSE(is_well_formed_utf8(before + "\xE6\x97\xA5\xC3" + after)) << at << " " << tail;
      // A second character a little ASCII after the first, in the block after it
      // and past it, good and broken.
      for (const std::size_t gap : {1, 14, 15, 16, 40}) {
        const std::string first = before + "\xC3\xA9" + std::string(gap, 'g');
        EXPECT_TRUE(is_well_formed_utf8(first + "\xE2\x82\xAC" + after)) << at << " " << tail << " " << gap;
        EXPECT_FALSE(is_well_formed_utf8(first + "\xE2\x82" + after)) << at << " " << tail << " " << gap;
      }
    }
    // A sequence cut off by the end of the text.
    EXPECT_FALSE(is_well_formed_utf8(before + "\xE2\x82")) << at;
    EXPECT_TRUE(is_well_formed_utf8(before)) << at;
  }
  EXPECT_TRUE(is_well_formed_utf8(""));
}

TEST(IsWhiteSpace, HoldsForTheWhiteSpaceCharactersAndNoOtherValue) {
  const std::vector<char32_t> white = {0x09,   0x0A,   0x0B,   0x0C,   0x0D,   0x20,   0x85,   0xA0,   0x1680,
                                       0x2000, 0x2001, 0x2002, 0x2003, 0x2004, 0x2005, 0x2006, 0x2007, 0x2008,
                                       0x2009, 0x200A, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
  std::vector<char32_t> found;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (is_white_space(c)) found.push_back(c);
  }
  EXPECT_EQ(found, white);
}

}  // namespace
}  // namespace velmark
