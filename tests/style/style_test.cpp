/*
 * Checks the bit layout of attribute sets, the merging of two text styles, and how far recolouring
 * the headers reaches into a style set.
 */
#include "style/style.h"

#include <gtest/gtest.h>

namespace velmark {
namespace {

TEST(AttributeSet, AttributeOrdinalKIsBitKPlusOne) {
  // Bold has ordinal 1, so its bit is 1 << 2 = 0x4.
  EXPECT_EQ(AttributeSet({TextAttribute::Bold}).bits, 0x4u);
  EXPECT_EQ(AttributeSet({TextAttribute::Italic}).bits, 0x10u);
  EXPECT_EQ(AttributeSet({TextAttribute::Underlined}).bits, 0x20u);
  EXPECT_EQ(AttributeSet({TextAttribute::CrossedOut}).bits, 0x400u);
  EXPECT_EQ(AttributeSet({TextAttribute::Reset}).bits, 0x2u);
  EXPECT_EQ(AttributeSet({TextAttribute::OverlineOff}).bits, 1u << 24);
}

TEST(Overlay, TopColoursWinWhereSetAndAttributesAccumulate) {
  const TextStyle base{TermColor::Blue, TermColor::Red, {TextAttribute::Underlined}};
  // The unset background lets Red through from the base, while Cyan replaces Blue.
  const TextStyle top{TermColor::Cyan, std::nullopt, {TextAttribute::Bold}};
  EXPECT_EQ(overlay(base, top),
            (TextStyle{TermColor::Cyan, TermColor::Red, {TextAttribute::Bold, TextAttribute::Underlined}}));
  // An empty style is neutral on either side.
  EXPECT_EQ(overlay(base, TextStyle{}), base);
  EXPECT_EQ(overlay(TextStyle{}, top), top);
}

TEST(SetHeadersForeground, ChangesOnlyTheHeaderForegrounds) {
  StyleSet expected = default_style_set();
  StyleSet set = default_style_set();
  set_headers_foreground(set, TermColor::Green);
  for (std::size_t level = 1; level <= 8; ++level) {
    EXPECT_EQ(set.headers[level].text_style.foreground, TermColor::Green) << level;
    // Mirrors the change by hand for levels 1 to 8, so the whole-set comparison below fails if any
    // other compared field moved.
    expected.headers[level].text_style.foreground = TermColor::Green;
  }
  EXPECT_EQ(set, expected);
}

}  // namespace
}  // namespace velmark
