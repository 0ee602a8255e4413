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

// Decodes the character starting at text[pos]; pos must be < text.size().
// Well-formed means: no overlong forms, no surrogates, nothing past U+10FFFF.
constexpr DecodedChar decode_utf8(std::string_view text, std::size_t pos) {
  constexpr DecodedChar invalid{U'\uFFFD', 1};
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char b0 = byte(pos);
  if (b0 < 0x80) return {b0, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    length = 2, value = b0 & 0x1F, minimum = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    length = 3, value = b0 & 0x0F, minimum = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    length = 4, value = b0 & 0x07, minimum = 0x10000;
  } else {
    return invalid;
  }
  if (text.size() - pos < length) return invalid;
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return invalid;
    value = (value << 6) | (b & 0x3F);
  }
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return invalid;
  return {value, length};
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
  if (c < 0x85) return false;
  return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 ||
         c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace velmark
