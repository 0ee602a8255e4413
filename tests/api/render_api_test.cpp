// The public calls against the program's own outputs, and their promises on bad
// input: refused before any output, bounded, never crashing at any width.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "e2e/fixtures.h"
#include "velmark/velmark.h"

namespace velmark {
namespace {

// Everything a sink received, one string per call.
struct Collected {
  std::vector<std::string> pieces;
  bool keep_going = true;

  bool operator()(std::string_view bytes) noexcept {
    pieces.emplace_back(bytes);
    return keep_going;
  }
  std::string joined() const {
    std::string all;
    for (const std::string& piece : pieces) all += piece;
    return all;
  }
};

class ProgramOutput : public ::testing::TestWithParam<e2e::FixtureCase> {};

TEST_P(ProgramOutput, StringAndSinkEqualTheProgramsFile) {
  const e2e::FixtureCase& fixture = GetParam();
  const std::string readme = test_terminal::read_text_file(e2e::fixtures_dir() / fixture.name / "README.md");
  const std::string expected = test_terminal::read_text_file(e2e::expected_file(fixture));
  const RenderOptions options{.width = static_cast<std::uint16_t>(fixture.width), .simplify_readme = true};

  const RenderedText rendered = render_to_string(readme, options);
  ASSERT_TRUE(rendered.ok()) << error_message(rendered.error);
  EXPECT_EQ(rendered.text, expected);

  Collected sink;
  ASSERT_EQ(render_to_sink(readme, options, make_sink(sink)), RenderError::None);
  EXPECT_EQ(sink.joined(), expected);
  for (const std::string& piece : sink.pieces) EXPECT_FALSE(piece.empty());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, ProgramOutput, ::testing::ValuesIn(e2e::all_fixture_cases()),
                         [](const auto& row) { return e2e::case_name(row.param); });

TEST(RenderApi, SimplificationOptionIsTheStandaloneCall) {
  const std::string markdown = "# <b>Title</b>\n\n- [docs](https://example.org) [a] [b]\n<div\nx>\n";
  const RenderedText simplified = simplify_readme(markdown);
  ASSERT_TRUE(simplified.ok());
  EXPECT_EQ(simplified.text, "# \n\n- **docs** (https://example.org) **a**  **b** \n<div\nx>\n");
  EXPECT_EQ(render_to_string(markdown, {.width = 30, .simplify_readme = true}).text,
            render_to_string(simplified.text, {.width = 30}).text);
  EXPECT_NE(render_to_string(markdown, {.width = 30}).text,
            render_to_string(simplified.text, {.width = 30}).text);
}

TEST(RenderApi, EmptyAndBlankTexts) {
  EXPECT_EQ(render_to_string("", {}).text, "");
  EXPECT_EQ(render_to_string("\n", {}).text, "\n");
  Collected sink;
  EXPECT_EQ(render_to_sink("", {}, make_sink(sink)), RenderError::None);
  EXPECT_TRUE(sink.pieces.empty());
}

TEST(RenderApi, InvalidUtf8IsRefusedBeforeAnyOutput) {
  const std::string valid_prefix(100000, 'a');
  const std::string texts[] = {
      "\x80",                            // continuation byte alone
      "abc\xC3",                         // sequence cut off by the end
      "\xC0\xAF",                        // overlong "/"
      "\xED\xA0\x80",                    // surrogate
      "\xF4\x90\x80\x80",                // past U+10FFFF
      "<b>\xFF</b>\n",                   // inside a tag the simplification would remove
      "# ok\n" + valid_prefix + "\xFE",  // far from the start
  };
  for (const std::string& text : texts) {
    for (const bool simplify : {false, true}) {
      const RenderOptions options{.width = 40, .simplify_readme = simplify};
      const RenderedText rendered = render_to_string(text, options);
      EXPECT_EQ(rendered.error, RenderError::InvalidUtf8) << ::testing::PrintToString(text.substr(0, 12));
      EXPECT_TRUE(rendered.text.empty());
      Collected sink;
      EXPECT_EQ(render_to_sink(text, options, make_sink(sink)), RenderError::InvalidUtf8);
      EXPECT_TRUE(sink.pieces.empty());
    }
  }
}

TEST(RenderApi, PastTheFillLimitIsAnError) {
  // At 60,000 columns one line of that width makes each of the 6,000 short lines of
  // its block filled to it: 360 million columns of fill from 72 kB of text. Writing
  // stops at the limit, 256 Mi columns in, and the string is dropped.
  std::string huge = "```\n" + std::string(60000, 'x') + "\n";
  for (int i = 0; i < 6000; ++i) huge += "x\n";
  huge += "```\n";
  const RenderedText rendered = render_to_string(huge, {.width = 60000});
  EXPECT_EQ(rendered.error, RenderError::FileTooLarge);
  EXPECT_TRUE(rendered.text.empty());
  // Narrow, the long line is wrapped and the block is no wider than the width.
  EXPECT_TRUE(render_to_string(huge, {.width = 80}).ok());
}

TEST(RenderApi, ASinkThatStopsIsNotCalledAgain) {
  std::string long_list;
  for (int i = 0; i < 20000; ++i) long_list += "- item " + std::to_string(i) + "\n";
  Collected sink;
  sink.keep_going = false;
  EXPECT_EQ(render_to_sink(long_list, {}, make_sink(sink)), RenderError::SinkStopped);
  EXPECT_EQ(sink.pieces.size(), 1u);

  Collected all;
  EXPECT_EQ(render_to_sink(long_list, {}, make_sink(all)), RenderError::None);
  EXPECT_GT(all.pieces.size(), 1u) << "a long document comes in more than one piece";
  EXPECT_EQ(all.joined(), render_to_string(long_list, {}).text);
}

// Controls, NUL bytes, markup at its limits, and text the size of a small README.
std::vector<std::string> hostile_texts() {
  std::string bytes;
  for (int c = 0; c < 128; ++c) bytes += static_cast<char>(c);
  return {
      bytes + "\n" + bytes,
      std::string("a\0b\n\0\n", 6),
      "\x1b[31mred\x1b[0m \xC2\x9B"
      "31m\n",
      "|a|b|\n|:-|-:|\n|" + std::string(300, 'x') + "|\xE6\x97\xA5\xE6\x9C\xAC|\n| |\n||||||\n",
      "```\n\tcode \xE2\x80\x8B\n" + std::string(200, '=') + "\n",
      "# h\n## \n######### deep\n> > q\n    - - - x\n---\n***\n",
      "**a *b ~~c `d` e~~ f* g** `` ` ``\n" + std::string(500, '*') + "\n",
      "\xEF\xBB\xBF\r\n- [x](y) <a>\r\n   * n\n      + m\n",
  };
}

TEST(RenderApi, AnyTextAtAnyWidthRendersOrFailsCleanly) {
  std::vector<unsigned> widths;
  for (unsigned width = 0; width <= 300; ++width) widths.push_back(width);
  for (unsigned width = 301; width < 65535; width += 997) widths.push_back(width);
  widths.push_back(65535);
  for (const std::string& text : hostile_texts()) {
    for (const unsigned width : widths) {
      const RenderOptions options{.width = static_cast<std::uint16_t>(width),
                                  .simplify_readme = width % 2 == 0};
      const RenderedText rendered = render_to_string(text, options);
      ASSERT_TRUE(rendered.ok()) << "width " << width << ": " << error_message(rendered.error);
      if (width % 64 == 0) {
        Collected sink;
        ASSERT_EQ(render_to_sink(text, options, make_sink(sink)), RenderError::None);
        ASSERT_EQ(sink.joined(), rendered.text) << "width " << width;
      }
    }
  }
}

TEST(RenderApi, TextWidthCountsTerminalColumns) {
  struct Case {
    std::string_view text;
    std::size_t columns;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"\t", 4},
      {"\r\x1b", 0},
      {"\xE6\x97\xA5\xE6\x9C\xAC", 4},  // two CJK ideographs
      {"e\xCC\x81", 1},                 // e and a combining acute accent
      {"\xC2\xAD", 1},                  // soft hyphen
      {"\xFF", 1},                      // an invalid byte counts as U+FFFD
  };
  for (const Case& c : cases) EXPECT_EQ(text_width(c.text), c.columns) << ::testing::PrintToString(c.text);
}

TEST(RenderApi, VersionAndMessages) {
  EXPECT_EQ(std::string(version()), std::to_string(VELMARK_VERSION_MAJOR) + "." +
                                        std::to_string(VELMARK_VERSION_MINOR) + "." +
                                        std::to_string(VELMARK_VERSION_PATCH));
  for (const RenderError error : {RenderError::None, RenderError::InvalidUtf8, RenderError::FileTooLarge,
                                  RenderError::OutOfMemory, RenderError::SinkStopped}) {
    const std::string_view message = error_message(error);
    EXPECT_FALSE(message.empty());
    EXPECT_NE(message.back(), '\n');
  }
}

}  // namespace
}  // namespace velmark
