/*
 * Pins down how many terminal columns single characters and whole texts take. A table of code
 * points sets the widths that codepoint_width must return; later tests then use that function as
 * the reference for display_width on ASCII and on three-byte characters. A second table gives the
 * sums for mixed, combining and malformed texts. The remaining tests slide one unusual piece
 * through runs of plain letters, so that it meets the measuring loop at different offsets, and
 * check that measure_text agrees with display_width while also reporting bytes that may begin a
 * control.
 */
#include "layout/display_width.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "text/utf8.h"

namespace velmark {
namespace {

struct CodePointCase {
  char32_t code_point;
  int width;
  const char* why;
};

// Many entries sit on both sides of an edge, so a bound that is off by one fails: U+115F is 2 and
// U+1160 is 0, U+2FFFD is 2 and U+2FFFE is 1. Others settle which rule wins where two apply:
// U+3099 is both a combining mark and Wide and must give 0, and U+00AD counts 1 although other
// format characters here count 0.
constexpr CodePointCase CODE_POINT_CASES[] = {
    {0x0000, 0, "NUL"},
    {0x0009, 4, "tab: written as four spaces"},
    {0x001F, 0, "last C0 control"},
    {0x0020, 1, "space"},
    {0x007E, 1, "tilde"},
    {0x007F, 0, "DEL"},
    {0x0085, 0, "C1 control"},
    {0x009F, 0, "last C1 control"},
    {0x00A0, 1, "no-break space"},
    {0x00AD, 1, "soft hyphen, a format character counted 1"},
    {0x00E9, 1, "Latin letter"},
    {0x0301, 0, "combining acute accent (Mn)"},
    {0x0488, 0, "Cyrillic hundred thousands sign (Me)"},
    {0x20DD, 0, "combining enclosing circle (Me)"},
    {0x0600, 0, "Arabic number sign (Cf)"},
    {0x200B, 0, "zero width space (Cf)"},
    {0x200D, 0, "zero width joiner (Cf)"},
    {0xFEFF, 0, "byte order mark (Cf)"},
    {0xE0001, 0, "language tag (Cf)"},
    {0xFE0F, 0, "variation selector 16 (Mn, Ambiguous)"},
    {0xE0100, 0, "variation selector 17 (Mn)"},
    {0x302A, 0, "ideographic tone mark: Mn wins over Wide"},
    {0x3099, 0, "combining kana voiced mark: Mn wins over Wide"},
    {0x1100, 2, "Hangul initial consonant (Wide)"},
    {0x115F, 2, "Hangul choseong filler (Wide)"},
    {0x1160, 0, "first Hangul medial vowel"},
    {0x11FF, 0, "last Hangul final consonant"},
    {0xD7B0, 1, "Hangul Jamo Extended-B vowel, outside U+1160..U+11FF"},
    {0xAC00, 2, "Hangul syllable"},
    {0x2010, 1, "hyphen (Ambiguous)"},
    {0xE000, 1, "private use (Ambiguous)"},
    {0x2028, 1, "line separator"},
    {0x3000, 2, "ideographic space (Fullwidth)"},
    {0xFF01, 2, "fullwidth exclamation mark"},
    {0xFF61, 1, "halfwidth ideographic full stop"},
    {0x3400, 2, "CJK Extension A"},
    {0x4DC0, 1, "hexagram, between the CJK blocks (Neutral)"},
    {0x4E00, 2, "CJK ideograph"},
    {0x9FFF, 2, "last CJK ideograph"},
    {0xFA6E, 2, "unassigned in CJK compatibility ideographs: default Wide"},
    {0x2FFC, 2, "ideographic description character new in 15.1"},
    {0x31EF, 2, "CJK stroke new in 15.1"},
    {0x20000, 2, "CJK Extension B"},
    {0x2A6E0, 2, "unassigned in plane 2: default Wide"},
    {0x2FFFD, 2, "last default-Wide code point of plane 2"},
    {0x2FFFE, 1, "plane 2 noncharacter"},
    {0x3134B, 2, "unassigned in plane 3: default Wide"},
    {0x3FFFD, 2, "last default-Wide code point of plane 3"},
    {0x3FFFE, 1, "plane 3 noncharacter"},
    {0x40000, 1, "unassigned in plane 4: default Neutral"},
    {0x0378, 1, "unassigned Greek: default Neutral"},
    {0x1FAFF, 1, "unassigned in the emoji blocks: default Neutral"},
    {0x231A, 2, "watch emoji (Wide)"},
    {0x1F600, 2, "grinning face"},
    {0x1F3FB, 2, "skin tone modifier (Sk, Wide)"},
    {0x1F1E6, 1, "regional indicator (Neutral)"},
    {0xFFFD, 1, "replacement character (Ambiguous)"},
    {0xD800, 1, "surrogate"},
    {0x10FFFF, 1, "last code point"},
    {0x110000, 1, "beyond Unicode, measured as U+FFFD"},
    {0xFFFFFFFF, 1, "largest char32_t"},
};

TEST(CodepointWidth, FollowsEachRule) {
  for (const CodePointCase& c : CODE_POINT_CASES) {
    // The cast makes the code point print as a number, in hex after "U+", rather than as a
    // character.
    EXPECT_EQ(codepoint_width(c.code_point), c.width)
        << "U+" << std::hex << static_cast<unsigned long>(c.code_point) << " " << c.why;
  }
}

TEST(CodepointWidth, AsciiIsControlTabOrOneColumn) {
  for (char32_t c = 0; c < 0x80; ++c) {
    // The tab has to be tested first, since it lies below 0x20 and would otherwise get 0. The
    // upper bound excludes 0x7F, so "~" (0x7E) gives 1 and DEL gives 0.
    const int expected = c == '\t' ? 4 : (c >= 0x20 && c < 0x7F) ? 1 : 0;
    EXPECT_EQ(codepoint_width(c), expected) << static_cast<unsigned>(c);
  }
}

// display_width has its own ASCII path; it must agree with codepoint_width for
// every byte value.
TEST(DisplayWidth, AsciiFastPathAgreesWithCodepointWidth) {
  for (int byte = 0; byte < 0x80; ++byte) {
    // The array has no terminator, so the view below is given its length. That also keeps byte 0 a
    // text of one byte instead of an empty one.
    const char text[1] = {static_cast<char>(byte)};
    EXPECT_EQ(display_width(std::string_view(text, 1)),
              static_cast<std::size_t>(codepoint_width(static_cast<char32_t>(byte))))
        << byte;
  }
}

// Characters of three bytes are decoded by the measuring loop itself; each must
// measure as codepoint_width says, alone and after a tab.
TEST(DisplayWidth, EveryThreeByteCharacterAgreesWithCodepointWidth) {
  // U+0800 to U+FFFF is exactly the range that UTF-8 writes in three bytes.
  for (char32_t c = 0x800; c <= 0xFFFF; ++c) {
    // Surrogates have no valid UTF-8 form, and the two functions differ on them by design:
    // codepoint_width gives U+D800 one column, while its encoded bytes ED A0 80 count 3 as stray
    // bytes.
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const std::string text(encode_utf8(c).view());
    const auto width = static_cast<std::size_t>(codepoint_width(c));
    // ASSERT ends the test at the first mismatch; one wrong rule could otherwise report thousands
    // of characters.
    ASSERT_EQ(display_width(text), width) << static_cast<unsigned>(c);
    // For U+4E2D this is 4 for the tab plus 2, so 6.
    ASSERT_EQ(measure_text("\t" + text).width, TAB_WIDTH + width) << static_cast<unsigned>(c);
  }
}

struct TextCase {
  std::string_view text;
  std::size_t width;
  const char* why;
};

// Widths are sums over characters: "a\tb\r\n" is 1 + 4 + 1 + 0 + 0 = 6. Each stray byte counts 1,
// so an ideograph followed by a lone lead byte is 2 + 1 = 3. The literal before "A" is split
// because A is a hex digit and would otherwise be read as part of the \x80 escape.
constexpr TextCase TEXT_CASES[] = {
    {"", 0, "empty"},
    {"hello, world", 12, "ASCII"},
    {"a\tb\r\n", 6, "a tab counts 4, other controls nothing"},
    {"\u4E2D\u6587", 4, "two CJK ideographs"},
    {"e\u0301", 1, "e with combining acute accent"},
    {"soft\u00ADhyphen", 11, "soft hyphen counts one"},
    {"\u00E9t\u00E9 \U0001F600!", 7, "Latin, blank, emoji"},
    {"\U0001F468\u200D\U0001F469", 4, "ZWJ sequence: each emoji counts, the joiner not"},
    {"\uFEFFtext", 4, "leading byte order mark"},
    {"\u1100\u1161\u11A8", 2, "conjoining Hangul syllable: only the initial counts"},
    {"\xFF", 1, "invalid byte counts as U+FFFD"},
    {"\xE4\xB8", 2, "truncated sequence: two stray bytes"},
    {"\xE4\xB8\xAD\xE4", 3, "ideograph, then a truncated sequence"},
    {"\xC0\xAF", 2, "overlong encoding: two stray bytes"},
    {"\xED\xA0\x80", 3, "encoded surrogate: three stray bytes"},
    {"\xE0\x80\x80", 3, "overlong three-byte form: three stray bytes"},
    {"\xE2\x80"
     "A",
     3, "three-byte lead whose third byte is a letter: two stray bytes and the letter"},
    {"\xC2\x85", 0, "C1 control in UTF-8"},
};

TEST(DisplayWidth, SumsTheColumnsOfEachCharacter) {
  for (const TextCase& c : TEXT_CASES) {
    EXPECT_EQ(display_width(c.text), c.width) << c.why;
  }
}

// Runs of ASCII are measured several bytes at a time, short texts and the ends of
// long ones in overlapping words; a character of another width must count wherever
// it falls, in texts of every length.
TEST(DisplayWidth, OddCharacterAnywhereInAsciiRun) {
  using namespace std::string_view_literals;
  struct Piece {
    std::string_view text;
    std::size_t width;
  };
  // The sv suffix keeps the NUL as a one-byte text; a plain literal would give an empty view.
  // Space and "~" are the ends of the one-column ASCII range, with 0x1F and 0x7F just outside it.
  constexpr Piece PIECES[] = {{"\0"sv, 0},   {"\t", 4},     {"\x1F", 0},      {"\x7F", 0},
                              {" ", 1},      {"~", 1},      {"\xFF", 1},      {"\u00E9", 1},
                              {"\u4E2D", 2}, {"\u0301", 0}, {"\U0001F600", 2}};
  for (const std::size_t length : {3, 6, 11, 20}) {
    for (const Piece& piece : PIECES) {
      // The bound is inclusive so that the piece also lands after the last letter, where insert
      // appends.
      for (std::size_t at = 0; at <= length; ++at) {
        std::string text(length, 'a');
        text.insert(at, piece.text);
        // Each letter is one column, so six letters and the emoji give 8 at all seven positions.
        EXPECT_EQ(display_width(text), length + piece.width) << "at " << at << ": " << text;
      }
    }
  }
}

TEST(DisplayWidth, NulBytesInsideTextCountNothing) {
  using namespace std::string_view_literals;
  // Without the sv suffix the view would end at the first NUL and measure 1.
  EXPECT_EQ(display_width("a\0b\0"sv), 2u);
}

// measure_text gives display_width's width and says whether a byte that may begin
// a control stands anywhere in the text, in the word-wide runs and the byte steps.
TEST(MeasureText, WidthAndWhetherAControlByteStandsAnywhere) {
  // The last mark is a no-break space, not a control, but it shares its lead byte C2 with the C1
  // controls. The flag must be set for it too: true means only that a control is possible.
  const std::string_view marks[] = {"\t", "\x1b", "\x01", "\x7f", "\xc2\x9b", "\xc2\xa0"};
  // The last two marks contain the byte 0x80 as a continuation byte. It must not be taken for a C1
  // control, which in UTF-8 follows C2.
  const std::string_view clean_marks[] = {"a", " ", "\xc3\xa9", "\xe2\x80\xa6", "\xe4\xb8\x80"};
  for (std::size_t length = 0; length <= 20; ++length) {
    const std::string letters(length, 'x');
    const MeasuredText plain = measure_text(letters);
    EXPECT_EQ(plain.width, length);
    EXPECT_FALSE(plain.may_hold_controls);
    for (std::size_t at = 0; at <= length; ++at) {
      for (const std::string_view mark : marks) {
        const std::string text = letters.substr(0, at) + std::string(mark) + letters.substr(at);
        const MeasuredText measured = measure_text(text);
        // PrintToString escapes control bytes, so a failure message does not send them raw to the
        // terminal.
        EXPECT_EQ(measured.width, display_width(text)) << ::testing::PrintToString(text);
        EXPECT_TRUE(measured.may_hold_controls) << ::testing::PrintToString(text);
      }
      for (const std::string_view mark : clean_marks) {
        const std::string text = letters.substr(0, at) + std::string(mark) + letters.substr(at);
        const MeasuredText measured = measure_text(text);
        EXPECT_EQ(measured.width, display_width(text)) << ::testing::PrintToString(text);
        EXPECT_FALSE(measured.may_hold_controls) << ::testing::PrintToString(text);
      }
    }
  }
}

}  // namespace
}  // namespace velmark
