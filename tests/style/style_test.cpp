#include "style/style.h"

#include <gtest/gtest.h>

namespace velmark {
namespace {

TEST(AttributeSet, AttributeOrdinalKIsBitKPlusOne) {
  EXPECT_EQ(AttributeSet({TextAttribute::Bold}).bits, 0x4u);
  EXPECT_EQ(AttributeSet({TextAttribute::Italic}).bits, 0x10u);
  EXPECT_EQ(AttributeSet({TextAttribute::Underlined}).bits, 0x20u);
  EXPECT_EQ(AttributeSet({TextAttribute::CrossedOut}).bits, 0x400u);
  EXPECT_EQ(AttributeSet({TextAttribute::Reset}).bits, 0x2u);
  EXPECT_EQ(AttributeSet({TextAttribute::OverlineOff}).bits, 1u << 24);
}

TEST(Overlay, TopColoursWinWhereSetAndAttributesAccumulate) {
  const TextStyle base{TermColor::Blue, TermColor::Red, {TextAttribute::Underlined}};
  const TextStyle top{TermColor::Cyan, std::nullopt, {TextAttribute::Bold}};
  EXPECT_EQ(overlay(base, top),
            (TextStyle{TermColor::Cyan, TermColor::Red, {TextAttribute::Bold, TextAttribute::Underlined}}));
  EXPECT_EQ(overlay(base, TextStyle{}), base);
  EXPECT_EQ(overlay(TextStyle{}, top), top);
}

TEST(SetHeadersForeground, ChangesOnlyTheHeaderForegrounds) {
  StyleSet expected = default_style_set();
  StyleSet set = default_style_set();
  set_headers_foreground(set, TermColor::Green);
  for (std::size_t level = 1; level <= 8; ++level) {
    EXPECT_EQ(set.headers[level].text_style.foreground, TermColor::Green) << level;
    expected.headers[level].text_style.foreground = TermColor::Green;
  }
  EXPECT_EQ(set, expected);
}

TEST(DefaultStyleSet, HoldsTheDefaults) {
  const StyleSet set = default_style_set();
  EXPECT_TRUE(set.paragraph.text_style.empty());
  EXPECT_EQ(set.headers[1].text_style,
            (TextStyle{std::nullopt, std::nullopt, {TextAttribute::Bold, TextAttribute::Underlined}}));
  EXPECT_EQ(set.headers[8].text_style, (TextStyle{std::nullopt, std::nullopt, {TextAttribute::Underlined}}));
  EXPECT_EQ(set.bullet, (StyledGlyph{U'\u2022', {TermColor::indexed(240), std::nullopt, {}}}));
  EXPECT_EQ(set.quote_mark,
            (StyledGlyph{U'\u2590', {TermColor::indexed(244), std::nullopt, {TextAttribute::Bold}}}));
  EXPECT_EQ(set.bold, (TextStyle{std::nullopt, std::nullopt, {TextAttribute::Bold}}));
  EXPECT_EQ(set.italic, (TextStyle{std::nullopt, std::nullopt, {TextAttribute::Italic}}));
  EXPECT_EQ(set.scrollbar_track.style.foreground, TermColor::indexed(237));
  EXPECT_EQ(set.scrollbar_thumb.style.foreground, TermColor::indexed(253));
}

TEST(ProgramStyleSet, AppliesTheSixOverridesAndNothingElse) {
  const StyleSet set = program_style_set();
  const TermColor amber = TermColor::rgb(255, 187, 0);

  for (std::size_t level = 1; level <= 8; ++level) {
    const LineStyle& header = set.headers[level];
    EXPECT_EQ(header.text_style.foreground, amber) << level;
    EXPECT_EQ(header.text_style.background, std::nullopt) << level;
    const bool first = level == 1;
    EXPECT_EQ(header.alignment, first ? ColumnAlignment::Center : ColumnAlignment::Unspecified) << level;
    EXPECT_EQ(header.text_style.attributes.contains(TextAttribute::Bold), first) << level;
    EXPECT_TRUE(header.text_style.attributes.contains(TextAttribute::Underlined)) << level;
  }
  EXPECT_EQ(set.bold, (TextStyle{TermColor::Cyan, std::nullopt, {TextAttribute::Bold}}));
  EXPECT_EQ(set.italic, (TextStyle{TermColor::Magenta, TermColor::rgb(30, 30, 40), {TextAttribute::Italic}}));
  EXPECT_EQ(set.bullet, (StyledGlyph{U'\u27E1', {TermColor::Yellow, TermColor::Blue, {}}}));
  EXPECT_EQ(set.quote_mark,
            (StyledGlyph{U'\u2590', {TermColor::Yellow, std::nullopt, {TextAttribute::Bold}}}));
  EXPECT_EQ(set.paragraph, (LineStyle{{TermColor::Blue, std::nullopt, {}}, ColumnAlignment::Unspecified}));

  const StyleSet defaults = default_style_set();
  EXPECT_EQ(set.code_block, defaults.code_block);
  EXPECT_EQ(set.code_block.text_style, (TextStyle{TermColor::indexed(249), TermColor::indexed(235), {}}));
  EXPECT_EQ(set.inline_code, defaults.inline_code);
  EXPECT_EQ(set.strikeout, (TextStyle{std::nullopt, std::nullopt, {TextAttribute::CrossedOut}}));
  EXPECT_EQ(set.table_border,
            (LineStyle{{TermColor::indexed(239), std::nullopt, {}}, ColumnAlignment::Unspecified}));
  EXPECT_EQ(set.horizontal_rule, (StyledGlyph{U'\u2015', {TermColor::indexed(238), std::nullopt, {}}}));
  EXPECT_TRUE(set.ellipsis.empty());
  EXPECT_TRUE(set.glyph_replacements.empty());
}

}  // namespace
}  // namespace velmark
