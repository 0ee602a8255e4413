// The style of a stretch of text: optional colours and a set of SGR attributes.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

#include "style/term_color.h"

namespace velmark {

// The SGR attributes, by ordinal. The escape encoding maps each to its SGR code.
enum class TextAttribute : std::uint8_t {
  Reset,
  Bold,
  Faint,
  Italic,
  Underlined,
  SlowBlink,
  RapidBlink,
  Inverse,
  Concealed,
  CrossedOut,
  Fraktur,
  BoldOff,
  NormalIntensity,
  ItalicOff,
  UnderlineOff,
  BlinkOff,
  InverseOff,
  ConcealOff,
  CrossedOutOff,
  Framed,
  Encircled,
  Overlined,
  FrameOff,
  OverlineOff,
};

inline constexpr unsigned TEXT_ATTRIBUTE_COUNT = 24;

// A set of attributes as 32 bits. The attribute with ordinal k is bit k + 1; bit 0
// and bits 25 to 31 stand for no attribute but still count as set bits, so a set
// holding only those is not empty.
struct AttributeSet {
  std::uint32_t bits = 0;

  static constexpr std::uint32_t bit_of(TextAttribute attribute) {
    return std::uint32_t{1} << (static_cast<unsigned>(attribute) + 1);
  }

  constexpr AttributeSet() = default;
  constexpr explicit AttributeSet(std::uint32_t raw) : bits(raw) {}
  constexpr AttributeSet(std::initializer_list<TextAttribute> attributes) {
    for (TextAttribute attribute : attributes) bits |= bit_of(attribute);
  }

  constexpr bool empty() const { return bits == 0; }
  constexpr bool contains(TextAttribute attribute) const { return (bits & bit_of(attribute)) != 0; }

  friend constexpr AttributeSet operator|(AttributeSet a, AttributeSet b) {
    return AttributeSet(a.bits | b.bits);
  }
  friend constexpr bool operator==(AttributeSet, AttributeSet) = default;
};

// An absent colour says nothing about that colour, which differs from Reset. A
// style with no colours and no attributes is the empty style: its text is written bare.
struct TextStyle {
  std::optional<TermColor> foreground;
  std::optional<TermColor> background;
  AttributeSet attributes;

  constexpr bool empty() const { return !foreground && !background && attributes.empty(); }

  friend constexpr bool operator==(const TextStyle&, const TextStyle&) = default;
};

// `top` laid over `base`: each colour of `top` wins where present, attributes add up.
constexpr TextStyle overlay(const TextStyle& base, const TextStyle& top) {
  return {top.foreground ? top.foreground : base.foreground,
          top.background ? top.background : base.background, base.attributes | top.attributes};
}

}  // namespace velmark
