// One code point as its UTF-8 bytes, held inline so that glyphs can be written
// without a heap string.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace velmark {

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

}  // namespace velmark
