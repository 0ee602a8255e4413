#include "output/escape.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// The decimal digits of every byte value: colour components, palette indexes and
// SGR codes are all below 256, and a table spares the divisions.
struct Decimal {
  std::array<char, 3> digits{};
  std::uint8_t length = 0;
  constexpr std::string_view view() const { return {digits.data(), length}; }
};

constexpr std::array<Decimal, 256> make_decimals() {
  std::array<Decimal, 256> table{};
  for (unsigned value = 0; value < 256; ++value) {
    Decimal& d = table[value];
    if (value >= 100) d.digits[d.length++] = static_cast<char>('0' + value / 100);
    if (value >= 10) d.digits[d.length++] = static_cast<char>('0' + value / 10 % 10);
    d.digits[d.length++] = static_cast<char>('0' + value % 10);
  }
  return table;
}

constexpr std::array<Decimal, 256> DECIMALS = make_decimals();

// The bytes of one piece, gathered on the stack and appended to the output at
// once: far cheaper than growing the output in many small steps. The longest
// opening (two Rgb colours and all 24 attributes) is 148 bytes, the longest
// closing 10; a short text fits in the rest.
constexpr std::size_t SHORT_PIECE_TEXT = 96;

class SequenceBuffer {
 public:
  void put(std::string_view text) {
    if (text.empty()) return;  // memcpy must not see the null data of an empty view
    std::memcpy(bytes_.data() + size_, text.data(), text.size());
    size_ += text.size();
  }
  void put(char c) { bytes_[size_++] = c; }
  // Copies all three digit slots, a fixed-size copy the compiler inlines, and keeps
  // only the digits; the slack is overwritten by whatever comes next.
  void put_decimal(std::uint8_t value) {
    const Decimal& decimal = DECIMALS[value];
    std::memcpy(bytes_.data() + size_, decimal.digits.data(), decimal.digits.size());
    size_ += decimal.length;
  }
  std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  std::array<char, 256> bytes_;
  std::size_t size_ = 0;
};

void put_color_parameters(SequenceBuffer& out, ColorRole role, TermColor color) {
  const bool foreground = role == ColorRole::Foreground;
  switch (color.kind) {
    case TermColor::Reset:
      out.put(foreground ? "39" : "49");
      return;
    case TermColor::Rgb:
      out.put(foreground ? "38;2;" : "48;2;");
      out.put_decimal(color.red);
      out.put(';');
      out.put_decimal(color.green);
      out.put(';');
      out.put_decimal(color.blue);
      return;
    case TermColor::Indexed:
      out.put(foreground ? "38;5;" : "48;5;");
      out.put_decimal(color.index);
      return;
    default:
      out.put(foreground ? "38;5;" : "48;5;");
      out.put_decimal(NAMED_PALETTE_INDEX[color.kind]);
      return;
  }
}

void put_color_sequence(SequenceBuffer& out, ColorRole role, TermColor color) {
  out.put("\x1b[");
  put_color_parameters(out, role, color);
  out.put('m');
}

}  // namespace

void append_color_parameters(std::string& out, ColorRole role, TermColor color) {
  SequenceBuffer buffer;
  put_color_parameters(buffer, role, color);
  out += buffer.view();
}

std::string color_parameters(ColorRole role, TermColor color) {
  std::string out;
  append_color_parameters(out, role, color);
  return out;
}

namespace {

void put_opening(SequenceBuffer& buffer, const TextStyle& style) {
  if (style.background) put_color_sequence(buffer, ColorRole::Background, *style.background);
  if (style.foreground) put_color_sequence(buffer, ColorRole::Foreground, *style.foreground);
  // Only bits 1 to 24 name attributes; the others close the piece but open nothing.
  constexpr std::uint32_t ATTRIBUTE_BITS = ((std::uint32_t{1} << TEXT_ATTRIBUTE_COUNT) - 1) << 1;
  for (std::uint32_t bits = style.attributes.bits & ATTRIBUTE_BITS; bits != 0; bits &= bits - 1) {
    const auto ordinal = static_cast<unsigned>(std::countr_zero(bits)) - 1;
    buffer.put("\x1b[");
    buffer.put_decimal(SGR_CODES[ordinal]);
    buffer.put('m');
  }
}

void put_closing(SequenceBuffer& buffer, const TextStyle& style) {
  if (!style.attributes.empty()) {
    buffer.put("\x1b[0m");  // also clears the colours
    return;
  }
  if (style.background) buffer.put("\x1b[49m");
  if (style.foreground) buffer.put("\x1b[39m");
}

}  // namespace

void write_style_opening(std::string& out, const TextStyle& style) {
  if (style.empty()) return;
  SequenceBuffer buffer;
  put_opening(buffer, style);
  out += buffer.view();
}

void write_style_closing(std::string& out, const TextStyle& style) {
  if (style.empty()) return;
  SequenceBuffer buffer;
  put_closing(buffer, style);
  out += buffer.view();
}

void write_styled_piece(std::string& out, const StyledPiece& piece) {
  if (piece.text.size() <= SHORT_PIECE_TEXT && !may_hold_terminal_controls(piece.text)) {
    SequenceBuffer buffer;
    put_opening(buffer, piece.style);
    buffer.put(piece.text);
    put_closing(buffer, piece.style);
    out += buffer.view();
    return;
  }
  write_style_opening(out, piece.style);
  append_without_terminal_controls(out, piece.text);
  write_style_closing(out, piece.style);
}

void write_styled_piece(std::string& out, const RepeatedPiece& piece) {
  const std::string_view unit = piece.unit.view();
  if (piece.count * unit.size() <= SHORT_PIECE_TEXT) {
    SequenceBuffer buffer;
    put_opening(buffer, piece.style);
    for (std::size_t i = 0; i < piece.count; ++i) buffer.put(unit);
    put_closing(buffer, piece.style);
    out += buffer.view();
    return;
  }
  write_style_opening(out, piece.style);
  if (unit.size() == 1) {
    out.append(piece.count, unit.front());
  } else {
    for (std::size_t i = 0; i < piece.count; ++i) out += unit;
  }
  write_style_closing(out, piece.style);
}

}  // namespace velmark
