#include "text/byte_blocks.h"

#include <gtest/gtest.h>

#include <string>

namespace velmark::bytes {
namespace {

// Each byte of the set is found at every offset of texts that span several blocks
// and end inside one, and neighbouring byte values are passed over.
TEST(FindFirstOf, FindsEveryByteOfTheSetAtEveryOffset) {
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string plain(length, 'a');
    EXPECT_EQ((find_first_of<'[', ']'>(plain, 0)), length);
    for (std::size_t at = 0; at < length; ++at) {
      for (const char byte : {'[', ']'}) {
        std::string text = plain;
        text[at] = byte;
        EXPECT_EQ((find_first_of<'[', ']'>(text, 0)), at) << length << " " << at;
        EXPECT_EQ((find_first_of<'[', ']'>(text, at + 1)), length) << length << " " << at;
      }
      for (const char near : {'\\', '^', 'Z', '\xdb', '\xdd'}) {
        std::string text = plain;
        text[at] = near;
        EXPECT_EQ((find_first_of<'[', ']'>(text, 0)), length) << length << " " << at;
      }
    }
  }
}

// A set of more than two bytes is looked up in a table in a text shorter than a
// block: every byte value at every offset of such texts, and of longer ones, is
// found or passed over as the set says.
TEST(FindFirstOf, TellsEveryByteValueOfALargerSet) {
  const std::string_view set = "*~`\\|";
  for (const std::size_t length : {1, 2, 3, 7, 15, 16, 17}) {
    for (std::size_t at = 0; at < length; ++at) {
      for (int value = 0; value < 256; ++value) {
        std::string text(length, 'a');
        text[at] = static_cast<char>(value);
        const bool in_set = set.find(static_cast<char>(value)) != std::string_view::npos;
        EXPECT_EQ((find_first_of<'*', '~', '`', '\\', '|'>(text, 0)), in_set ? at : length)
            << length << " " << at << " " << value;
      }
    }
  }
}

TEST(BlockNonAscii, MarksBytesFromEightyUp) {
  std::string block(BLOCK_SIZE, '\x7f');
  EXPECT_EQ(block_non_ascii(block.data()), 0u);
  block[3] = '\x80';
  block[15] = '\xff';
  EXPECT_EQ(block_non_ascii(block.data()), (1u << 3) | (1u << 15));
}

// Every byte value at every place of a block: outside is all but [Low, 0x7E].
TEST(BlockOutsideAscii, MarksEveryByteButThoseFromLowToTilde) {
  for (unsigned value = 0; value < 256; ++value) {
    for (std::size_t at = 0; at < BLOCK_SIZE; ++at) {
      std::string block(BLOCK_SIZE, 'a');
      block[at] = static_cast<char>(value);
      const unsigned bit = 1u << at;
      EXPECT_EQ(block_outside_ascii<0x20>(block.data()), value >= 0x20 && value <= 0x7E ? 0u : bit) << value;
      EXPECT_EQ(block_outside_ascii<0x21>(block.data()), value >= 0x21 && value <= 0x7E ? 0u : bit) << value;
    }
  }
}

// Every length takes its own path through blocks, words or bytes: one byte that is
// not printable, at any offset, is seen, and the printable edges ' ' and '~' pass.
TEST(IsPrintableAscii, SeesOneOtherByteAtEveryOffsetOfEveryLength) {
  for (std::size_t length = 0; length <= 140; ++length) {
    std::string plain(length, 'a');
    for (std::size_t at = 0; at < length; at += 2) plain[at] = at % 4 == 0 ? ' ' : '~';
    EXPECT_TRUE(is_printable_ascii(plain)) << length;
    for (std::size_t at = 0; at < length; ++at) {
      for (const char other : {'\x00', '\t', '\x1f', '\x7f', '\x80', '\xff'}) {
        std::string text = plain;
        text[at] = other;
        EXPECT_FALSE(is_printable_ascii(text)) << length << " " << at << " " << int{other};
      }
    }
  }
}

// A text shorter than a block is tested as its overlapping ends, or as its first,
// middle and last byte: every byte value is told right at every offset.
TEST(IsPrintableAscii, TellsEveryByteValueAtEveryOffsetOfShortTexts) {
  for (unsigned value = 0; value < 256; ++value) {
    const bool printable = value >= 0x20 && value <= 0x7E;
    for (std::size_t length = 1; length < BLOCK_SIZE; ++length) {
      for (std::size_t at = 0; at < length; ++at) {
        std::string text(length, 'a');
        text[at] = static_cast<char>(value);
        EXPECT_EQ(is_printable_ascii(text), printable) << value << " " << length << " " << at;
      }
    }
  }
}

// Texts of 64 bytes and more are taken 64 at a time: every byte value is told
// right, in the first step and in the last, which overlaps it.
TEST(IsPrintableAscii, TellsEveryByteValueInLongTexts) {
  for (unsigned value = 0; value < 256; ++value) {
    const bool printable = value >= 0x20 && value <= 0x7E;
    for (const std::size_t length : {64, 100}) {
      for (const std::size_t at : {std::size_t{0}, std::size_t{37}, length - 1}) {
        std::string text(length, 'a');
        text[at] = static_cast<char>(value);
        EXPECT_EQ(is_printable_ascii(text), printable) << value << " " << length << " " << at;
      }
    }
  }
}

}  // namespace
}  // namespace velmark::bytes
