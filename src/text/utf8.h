// UTF-8: decoding and encoding one character, checking a whole text, and the
// Unicode White_Space property.
//
// Decoding never reads past the end of its input and accepts any bytes: an invalid
// or truncated sequence decodes as U+FFFD and consumes one byte, so callers can walk
// hostile input safely. A real U+FFFD in the text decodes with length 3, which is
// how callers tell the two apart.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velmark {

struct DecodedChar {
  char32_t value;
  std::size_t length;  // bytes consumed, 1 to 4
};

namespace utf8_detail {

// What a byte says as the first of a sequence: how many bytes the sequence takes,
// and the range its second byte must lie in (Unicode 3.9, table 3-7); the later
// bytes of a sequence are 0x80 to 0xBF. A length of 0 marks a byte that starts no
// sequence. The narrowed second byte ranges are what rule out overlong forms,
// surrogates and values past U+10FFFF.
struct Lead {
  std::uint8_t length = 0;
  unsigned char low = 0;
  unsigned char high = 0;
};

constexpr Lead lead_of(unsigned char b0) {
  if (b0 < 0x80) return {1, 0, 0};
  if (b0 < 0xC2) return {};
  if (b0 <= 0xDF) return {2, 0x80, 0xBF};
  if (b0 == 0xE0) return {3, 0xA0, 0xBF};
  if (b0 == 0xED) return {3, 0x80, 0x9F};
  if (b0 <= 0xEF) return {3, 0x80, 0xBF};
  if (b0 == 0xF0) return {4, 0x90, 0xBF};
  if (b0 <= 0xF3) return {4, 0x80, 0xBF};
  if (b0 == 0xF4) return {4, 0x80, 0x8F};
  return {};
}

// lead_of for every byte, looked up in one load.
inline constexpr std::array<Lead, 256> LEADS = [] {
  std::array<Lead, 256> leads{};
  for (std::size_t b = 0; b < leads.size(); ++b) leads[b] = lead_of(static_cast<unsigned char>(b));
  return leads;
}();

constexpr bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace utf8_detail

// The length of the well-formed character that starts at text[pos], 1 to 4, or 0
// when the bytes there are not one; pos must be < text.size().
constexpr std::size_t utf8_sequence_length(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const utf8_detail::Lead& lead = utf8_detail::LEADS[byte(pos)];
  if (lead.length <= 1) return lead.length;
  if (text.size() - pos < lead.length) return 0;
  const unsigned char b1 = byte(pos + 1);
  if (b1 < lead.low || b1 > lead.high) return 0;
  if (lead.length >= 3 && !utf8_detail::is_continuation(byte(pos + 2))) return 0;
  if (lead.length == 4 && !utf8_detail::is_continuation(byte(pos + 3))) return 0;
  return lead.length;
}

// Decodes the character starting at text[pos]; pos must be < text.size().
// Well-formed means: no overlong forms, no surrogates, nothing past U+10FFFF.
// Always inlined: the measuring loops call it once a character.
[[gnu::always_inline]] constexpr DecodedChar decode_utf8(std::string_view text, std::size_t pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) return {b0, 1};
  const std::size_t length = utf8_sequence_length(text, pos);
  // The lead byte keeps 7 - length bits of the value, each later byte six.
  const auto later = [&](std::size_t i) { return char32_t{byte(pos + i) & 0x3Fu}; };
  switch (length) {
    case 2:
      return {(b0 & 0x1Fu) << 6 | later(1), 2};
    case 3:
      return {(b0 & 0x0Fu) << 12 | later(1) << 6 | later(2), 3};
    case 4:
      return {(b0 & 0x07u) << 18 | later(1) << 12 | later(2) << 6 | later(3), 4};
    default:
      return {U'\uFFFD', 1};
  }
}

// Whether the sequence decoded at some position was invalid (as opposed to a real
// U+FFFD, which takes three bytes).
constexpr bool is_invalid(DecodedChar c) { return c.value == U'\uFFFD' && c.length == 1; }

// One code point as its UTF-8 bytes, held inline so that glyphs can be written
// without a heap string.
struct Utf8Char {
  std::array<char, 4> bytes{};
  std::uint8_t length = 0;

  constexpr std::string_view view() const { return {bytes.data(), length}; }
};

// Code points above U+10FFFF and surrogates are not scalar values; they encode as
// U+FFFD so that the output stays valid UTF-8.
constexpr Utf8Char encode_utf8(char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  Utf8Char out;
  auto byte = [](char32_t value) { return static_cast<char>(static_cast<unsigned char>(value)); };
  if (c < 0x80) {
    out.bytes = {byte(c)};
    out.length = 1;
  } else if (c < 0x800) {
    out.bytes = {byte(0xC0 | (c >> 6)), byte(0x80 | (c & 0x3F))};
    out.length = 2;
  } else if (c < 0x10000) {
    out.bytes = {byte(0xE0 | (c >> 12)), byte(0x80 | ((c >> 6) & 0x3F)), byte(0x80 | (c & 0x3F))};
    out.length = 3;
  } else {
    out.bytes = {byte(0xF0 | (c >> 18)), byte(0x80 | ((c >> 12) & 0x3F)), byte(0x80 | ((c >> 6) & 0x3F)),
                 byte(0x80 | (c & 0x3F))};
    out.length = 4;
  }
  return out;
}

// Whether all of `text` is well-formed UTF-8.
[[nodiscard]] bool is_well_formed_utf8(std::string_view text);

// The characters with the Unicode White_Space property.
constexpr bool is_white_space(char32_t c) {
  if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D);
  // Nothing past U+3000 is white space: most letters past ASCII are told at once.
  if (c < 0x85 || c > 0x3000) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace velmark
