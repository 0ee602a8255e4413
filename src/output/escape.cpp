#include "output/escape.h"

#include <array>
#include <cstdint>

#include "output/terminal_controls.h"

namespace velmark {

namespace {

// By TextAttribute ordinal.
constexpr std::array<std::uint8_t, TEXT_ATTRIBUTE_COUNT> SGR_CODES = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 20, 21, 22, 23, 24, 25, 27, 28, 29, 51, 52, 53, 54, 55,
};

// The 256-colour palette index of each named colour, by TermColor::Kind (Reset has
// none). Named colours are always written as palette indexes, never as 30-37/90-97.
constexpr std::array<std::uint8_t, TermColor::Grey + 1> NAMED_PALETTE_INDEX = {
    0,   // Reset (unused)
    0,   // Black
    8,   // DarkGrey
    9,   // Red
    1,   // DarkRed
    10,  // Green
    2,   // DarkGreen
    11,  // Yellow
    3,   // DarkYellow
    12,  // Blue
    4,   // DarkBlue
    13,  // Magenta
    5,   // DarkMagenta
    14,  // Cyan
    6,   // DarkCyan
    15,  // White
    7,   // Grey
};

void append_decimal(std::string& out, unsigned value) {
  char digits[10];
  std::size_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n != 0) out.push_back(digits[--n]);
}

void append_color_sequence(std::string& out, ColorRole role, TermColor color) {
  out += "\x1b[";
  append_color_parameters(out, role, color);
  out.push_back('m');
}

}  // namespace

void append_color_parameters(std::string& out, ColorRole role, TermColor color) {
  const bool foreground = role == ColorRole::Foreground;
  switch (color.kind) {
    case TermColor::Reset:
      out += foreground ? "39" : "49";
      return;
    case TermColor::Rgb:
      out += foreground ? "38;2;" : "48;2;";
      append_decimal(out, color.red);
      out.push_back(';');
      append_decimal(out, color.green);
      out.push_back(';');
      append_decimal(out, color.blue);
      return;
    case TermColor::Indexed:
      out += foreground ? "38;5;" : "48;5;";
      append_decimal(out, color.index);
      return;
    default:
      out += foreground ? "38;5;" : "48;5;";
      append_decimal(out, NAMED_PALETTE_INDEX[color.kind]);
      return;
  }
}

std::string color_parameters(ColorRole role, TermColor color) {
  std::string out;
  append_color_parameters(out, role, color);
  return out;
}

unsigned sgr_code(TextAttribute attribute) { return SGR_CODES[static_cast<std::size_t>(attribute)]; }

void write_style_opening(std::string& out, const TextStyle& style) {
  if (style.background) append_color_sequence(out, ColorRole::Background, *style.background);
  if (style.foreground) append_color_sequence(out, ColorRole::Foreground, *style.foreground);
  if (style.attributes.empty()) return;
  for (unsigned ordinal = 0; ordinal < TEXT_ATTRIBUTE_COUNT; ++ordinal) {
    const auto attribute = static_cast<TextAttribute>(ordinal);
    if (!style.attributes.contains(attribute)) continue;
    out += "\x1b[";
    append_decimal(out, SGR_CODES[ordinal]);
    out.push_back('m');
  }
}

void write_style_closing(std::string& out, const TextStyle& style) {
  if (!style.attributes.empty()) {
    out += "\x1b[0m";  // also clears the colours
    return;
  }
  if (style.background) out += "\x1b[49m";
  if (style.foreground) out += "\x1b[39m";
}

void write_styled_piece(std::string& out, const StyledPiece& piece) {
  write_style_opening(out, piece.style);
  append_without_terminal_controls(out, piece.text);
  write_style_closing(out, piece.style);
}

void write_styled_piece(std::string& out, const RepeatedPiece& piece) {
  write_style_opening(out, piece.style);
  const std::string_view unit = piece.unit.view();
  if (unit.size() == 1) {
    out.append(piece.count, unit.front());
  } else {
    for (std::size_t i = 0; i < piece.count; ++i) out += unit;
  }
  write_style_closing(out, piece.style);
}

}  // namespace velmark
