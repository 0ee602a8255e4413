/*
 * Checks the exact bytes written to a terminal for styled text. A piece opens with its background,
 * then its foreground, then its attributes in ordinal order, each as a separate sequence, followed
 * by the text and the closing sequences. Expected strings spell the escape byte as "ESC", and
 * esc() turns them into real bytes before comparing. The tests go from color parameters through
 * single attributes and edge cases to the program's own style set, then to repeated, long and
 * control-laden text.
 */
#include "output/escape.h"

#include <gtest/gtest.h>

#include "style/style.h"
#include "support/escape_notation.h"

namespace velmark {
namespace {

using testing::esc;

// write_styled_piece appends to its output, so a new string per call keeps the result to this one
// piece.
std::string written(std::string_view text, const TextStyle& style) {
  std::string out;
  write_styled_piece(out, StyledPiece{text, style});
  return out;
}

struct ColorCase {
  TermColor color;
  std::string_view part;
};

TEST(ColorParameters, EveryVariantAsForegroundAndBackground) {
  // The named colors map to the first 16 palette entries, where the plain name is the bright one:
  // Red is 9 and DarkRed 1. "5;" introduces a palette index and "2;" three channel values.
  const ColorCase cases[] = {
      {TermColor::Black, "5;0"},
      {TermColor::DarkGrey, "5;8"},
      {TermColor::Red, "5;9"},
      {TermColor::DarkRed, "5;1"},
      {TermColor::Green, "5;10"},
      {TermColor::DarkGreen, "5;2"},
      {TermColor::Yellow, "5;11"},
      {TermColor::DarkYellow, "5;3"},
      {TermColor::Blue, "5;12"},
      {TermColor::DarkBlue, "5;4"},
      {TermColor::Magenta, "5;13"},
      {TermColor::DarkMagenta, "5;5"},
      {TermColor::Cyan, "5;14"},
      {TermColor::DarkCyan, "5;6"},
      {TermColor::White, "5;15"},
      {TermColor::Grey, "5;7"},
      {TermColor::indexed(0), "5;0"},
      {TermColor::indexed(7), "5;7"},
      {TermColor::indexed(255), "5;255"},
      {TermColor::rgb(255, 187, 0), "2;255;187;0"},
      {TermColor::rgb(30, 30, 40), "2;30;30;40"},
      {TermColor::rgb(0, 0, 0), "2;0;0;0"},
  };
  for (const ColorCase& c : cases) {
    EXPECT_EQ(color_parameters(ColorRole::Foreground, c.color), "38;" + std::string(c.part)) << c.part;
    EXPECT_EQ(color_parameters(ColorRole::Background, c.color), "48;" + std::string(c.part)) << c.part;
  }
  // Reset has no color part: it is the code for the default foreground or background by itself,
  // without the 38 or 48 prefix.
  EXPECT_EQ(color_parameters(ColorRole::Foreground, TermColor::Reset), "39");
  EXPECT_EQ(color_parameters(ColorRole::Background, TermColor::Reset), "49");
}

TEST(WriteStyledPiece, EachAttributeHasItsOwnSgrCode) {
  // Indexed by the attribute's ordinal, so the order must match the TextAttribute enum. The codes
  // have gaps, for example from 9 to 20 and from 25 to 27, and can't be computed from the ordinal.
  // An attribute added to the enum needs an entry here, or the loop reads past the end.
  const unsigned codes[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  20, 21,
                            22, 23, 24, 25, 27, 28, 29, 51, 52, 53, 54, 55};
  for (unsigned ordinal = 0; ordinal < TEXT_ATTRIBUTE_COUNT; ++ordinal) {
    const TextStyle style{std::nullopt, std::nullopt, {static_cast<TextAttribute>(ordinal)}};
    EXPECT_EQ(written("T", style), esc("ESC[" + std::to_string(codes[ordinal]) + "mTESC[0m")) << ordinal;
  }
}

struct PieceCase {
  const char* name;
  TextStyle style;
  std::string_view text;
  std::string_view expected;
};

TEST(WriteStyledPiece, EncoderEdgeCases) {
  // How a piece closes depends on its attributes. With none, the colors that were set are undone
  // one by one, 49 before 39, so blue text ends with just "ESC[39m". With a non-empty set a single
  // "ESC[0m" resets everything, colors included. That holds even for the last case, whose bits
  // match no attribute: no code is written for them, yet the piece ends with the full reset.
  const PieceCase cases[] = {
      {"empty style is bare text", {}, "plain", "plain"},
      {"empty text keeps its sequences", {TermColor::Blue, std::nullopt, {}}, "", "ESC[38;5;12mESC[39m"},
      {"attributes close with a lone full reset",
       {TermColor::Cyan, TermColor::Red, {TextAttribute::Bold}},
       "T",
       "ESC[48;5;9mESC[38;5;14mESC[1mTESC[0m"},
      {"background alone closes with 49 only",
       {std::nullopt, TermColor::indexed(235), {}},
       "T",
       "ESC[48;5;235mTESC[49m"},
      {"background closes before foreground",
       {TermColor::Grey, TermColor::Black, {}},
       "T",
       "ESC[48;5;0mESC[38;5;7mTESC[49mESC[39m"},
      {"reset foreground", {TermColor::Reset, std::nullopt, {}}, "T", "ESC[39mTESC[39m"},
      {"attributes in ordinal order, not joined",
       {std::nullopt, std::nullopt, {TextAttribute::Underlined, TextAttribute::Bold}},
       "T",
       "ESC[1mESC[4mTESC[0m"},
      {"bold and italic",
       {std::nullopt, std::nullopt, {TextAttribute::Italic, TextAttribute::Bold}},
       "T",
       "ESC[1mESC[3mTESC[0m"},
      {"bits outside 1 to 24 still close",
       {TermColor::Blue, std::nullopt, AttributeSet(0x1u | 0x80000000u)},
       "T",
       "ESC[38;5;12mTESC[0m"},
  };
  for (const PieceCase& c : cases) EXPECT_EQ(written(c.text, c.style), esc(c.expected)) << c.name;
}

TEST(WriteStyledPiece, EmptyStyleWritesNoEscapeCharacter) {
  EXPECT_EQ(written("a\tb\r", {}).find('\x1b'), std::string::npos);
}

// The sequences of the program's elements, each with text T.
TEST(WriteStyledPiece, ProgramElements) {
  // overlay lays the second style over the first: colors it sets win, others show through, and
  // attributes add up. Strikeout sets no color, so the paragraph's 12 remains. For bold italic the
  // background comes from italic, the foreground 14 from bold, laid on last, and both attributes
  // are written.
  const StyleSet set = program_style_set();
  const TextStyle paragraph = set.paragraph.text_style;
  const PieceCase cases[] = {
      {"paragraph", paragraph, "T", "ESC[38;5;12mTESC[39m"},
      {"bold", overlay(paragraph, set.bold), "T", "ESC[38;5;14mESC[1mTESC[0m"},
      {"italic", overlay(paragraph, set.italic), "T", "ESC[48;2;30;30;40mESC[38;5;13mESC[3mTESC[0m"},
      {"bold italic", overlay(overlay(paragraph, set.italic), set.bold), "T",
       "ESC[48;2;30;30;40mESC[38;5;14mESC[1mESC[3mTESC[0m"},
      {"strikeout", overlay(paragraph, set.strikeout), "T", "ESC[38;5;12mESC[9mTESC[0m"},
      {"code", set.code_block.text_style, "T", "ESC[48;5;235mESC[38;5;249mTESC[49mESC[39m"},
      {"header 1", set.headers[1].text_style, "T", "ESC[38;2;255;187;0mESC[1mESC[4mTESC[0m"},
      {"header 2", set.headers[2].text_style, "T", "ESC[38;2;255;187;0mESC[4mTESC[0m"},
      {"bullet", set.bullet.style, "\u27E1", "ESC[48;5;12mESC[38;5;11m\u27E1ESC[49mESC[39m"},
      {"quote mark", set.quote_mark.style, "\u2590", "ESC[38;5;11mESC[1m\u2590ESC[0m"},
      {"table border", set.table_border.text_style, "T", "ESC[38;5;239mTESC[39m"},
      {"horizontal rule", set.horizontal_rule.style, "T", "ESC[38;5;238mTESC[39m"},
      {"ellipsis", set.ellipsis, "\u2026", "\u2026"},
  };
  for (const PieceCase& c : cases) EXPECT_EQ(written(c.text, c.style), esc(c.expected)) << c.name;
}

TEST(WriteStyledPiece, RepeatedPieceIsOneSequencePair) {
  std::string out;
  // The repeats share one opening and one closing sequence; three separate pieces would write
  // three pairs.
  write_styled_piece(out,
                     RepeatedPiece{encode_utf8(U'\u2500'), 3, {TermColor::indexed(239), std::nullopt, {}}});
  EXPECT_EQ(out, esc("ESC[38;5;239m\u2500\u2500\u2500ESC[39m"));
  out.clear();
  // A count of zero still writes the pair, as a styled empty text does.
  write_styled_piece(out, RepeatedPiece{encode_utf8(U' '), 0, {TermColor::Blue, std::nullopt, {}}});
  EXPECT_EQ(out, esc("ESC[38;5;12mESC[39m"));
  out.clear();
  // Without a style there are no sequences, so the two pieces join directly. U+2015 takes three
  // bytes, so the 200 repeats are 600 bytes and must not be cut within a character.
  write_styled_piece(out, RepeatedPiece{encode_utf8(U'\u2015'), 200, {}});
  write_styled_piece(out, RepeatedPiece{encode_utf8(U' '), 300, {}});
  std::string expected;
  for (int i = 0; i < 200; ++i) expected += "\u2015";
  EXPECT_EQ(out, expected + std::string(300, ' '));
}

TEST(WriteStyledPiece, LongTextsAreWrittenWhole) {
  const std::string text(1000, 'w');
  const TextStyle style{TermColor::Cyan, TermColor::Red, {TextAttribute::Bold}};
  EXPECT_EQ(written(text, style), esc("ESC[48;5;9mESC[38;5;14mESC[1m") + text + esc("ESC[0m"));
  // An escape byte in the text is dropped even when the piece has no style and the text is long.
  EXPECT_EQ(written(text + "\x1b", {}), text);
}

TEST(WriteStyledPiece, DropsTerminalControlsFromTheTextOnly) {
  // The escape and bell bytes are removed while the printable rest of the sequence, "]0;title",
  // stays as visible text. The piece's own sequences around it are written unchanged. In the
  // literal, "z" ends the hex escape because it is no hex digit.
  EXPECT_EQ(written("a\x1b]0;title\x07z", {TermColor::Blue, std::nullopt, {}}),
            esc("ESC[38;5;12ma]0;titlezESC[39m"));
}

}  // namespace
}  // namespace velmark
