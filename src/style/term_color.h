// One terminal colour: one of seventeen named colours (Reset among them), a 24-bit
// colour, or an index into the 256-colour palette.
#pragma once

#include <cstdint>

namespace velmark {

struct TermColor {
  // In this order; the escape encoding gives each its parameters.
  enum Kind : std::uint8_t {
    Reset,
    Black,
    DarkGrey,
    Red,
    DarkRed,
    Green,
    DarkGreen,
    Yellow,
    DarkYellow,
    Blue,
    DarkBlue,
    Magenta,
    DarkMagenta,
    Cyan,
    DarkCyan,
    White,
    Grey,
    Rgb,
    Indexed,
  };

  Kind kind = Reset;
  // The components of an Rgb colour; 0 for every other kind.
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  // The palette index of an Indexed colour; 0 for every other kind.
  std::uint8_t index = 0;

  constexpr TermColor() = default;
  // Named colours convert implicitly, so that `style.foreground = TermColor::Blue` reads well.
  constexpr TermColor(Kind named) : kind(named) {}  // NOLINT(google-explicit-constructor)

  static constexpr TermColor rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    TermColor color(Rgb);
    color.red = r;
    color.green = g;
    color.blue = b;
    return color;
  }
  static constexpr TermColor indexed(std::uint8_t n) {
    TermColor color(Indexed);
    color.index = n;
    return color;
  }

  friend constexpr bool operator==(const TermColor&, const TermColor&) = default;
};

}  // namespace velmark
