// The exact bytes of one styled piece of text: SGR sequences (ESC "[" parameters
// "m") that set its style, the text, and the sequences that undo the style.
//
// Opening: background, then foreground, then one sequence per attribute in ordinal
// order (never joined with ";"). Closing: ESC "[0m" alone when any attribute bit is
// set, since it clears the colours too; otherwise ESC "[49m" then ESC "[39m" for
// the colours that were set. A piece in the empty style is its bare text. Nothing
// but the style decides this: no environment variable, no terminal check.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "style/text_style.h"
#include "text/utf8.h"

namespace velmark {

// A text written in one style. The text comes from the document; it is written
// without the characters that could control a terminal (output/terminal_controls.h).
struct StyledPiece {
  std::string_view text;
  TextStyle style;
};

// One character repeated `count` times as a single piece: fills and rule runs,
// written straight into the output without building the repeated text first.
struct RepeatedPiece {
  Utf8Char unit;
  std::size_t count = 0;
  TextStyle style;
};

enum class ColorRole : unsigned char { Foreground, Background };

// The SGR parameters of a colour in a role: "39" / "49" for Reset, else "38;" /
// "48;" and the colour part ("5;n" for named and indexed colours, "2;r;g;b" for Rgb).
[[nodiscard]] std::string color_parameters(ColorRole role, TermColor color);
void append_color_parameters(std::string& out, ColorRole role, TermColor color);

void write_style_opening(std::string& out, const TextStyle& style);
void write_style_closing(std::string& out, const TextStyle& style);

void write_styled_piece(std::string& out, const StyledPiece& piece);
void write_styled_piece(std::string& out, const RepeatedPiece& piece);

}  // namespace velmark
