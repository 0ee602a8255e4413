#include "markdown/source_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "markdown/describe.h"
#include "markdown/parse.h"
#include "markdown/simplify.h"

namespace velmark {
namespace {

TEST(TextLines, TellTheirTextFromOtherMemory) {
  const std::string text = "one\ntwo\n";
  const TextLines lines(text);
  const std::string elsewhere = "one";
  EXPECT_TRUE(lines.in_text(std::string_view(text).substr(0, 3)));
  EXPECT_TRUE(lines.in_text(std::string_view(text).substr(4)));
  EXPECT_TRUE(lines.in_text(std::string_view(text).substr(8)));
  EXPECT_FALSE(lines.in_text(elsewhere));
  EXPECT_FALSE(lines.in_text(std::string_view(text.data() + 4, text.size())));
}

// The lines of `source` read one at a time, or with each run of empty lines and of
// lone-bar lines skipped and counted; the skipped ones as "" and "|".
template <typename Source>
std::vector<std::string> lines_of(std::string_view text, bool skipping) {
  Source source(text);
  std::vector<std::string> lines;
  for (std::string_view line;;) {
    if (skipping) {
      lines.insert(lines.end(), source.skip_empty_lines(), "");
      lines.insert(lines.end(), source.skip_lone_bar_lines(), "|");
    }
    if (!source.next(line)) break;
    lines.emplace_back(line);
  }
  return lines;
}

TEST(SourceLines, SkippedLinesAreTheLinesNextGives) {
  std::vector<std::string> texts = {"",
                                    "\n",
                                    "\n\na\n\n\r\n\nb",
                                    "a\n\n",
                                    "\n```\n\n<b>\n\n```\n\n[x]\n\n",
                                    "|\n|\n\n|\r\n|\n||\n|",
                                    "```\n|\n|\n```\n|\n|\n<b>|\n|"};
  // Runs of empty lines long enough to be passed a block at a time, ending on either
  // side of a block edge, before a line and at the end of the text.
  for (const std::size_t run : {15, 16, 17, 40}) {
    texts.push_back("a\n" + std::string(run, '\n') + "b\n");
    texts.push_back(std::string(run, '\n'));
  }
  for (const std::string& text : texts) {
    EXPECT_EQ(lines_of<TextLines>(text, true), lines_of<TextLines>(text, false)) << text;
    EXPECT_EQ(lines_of<SimplifiedLines>(text, true), lines_of<SimplifiedLines>(text, false)) << text;
  }
}

// Inside a fenced block a blank line or a lone bar is a code line: none is skipped
// there.
TEST(DocumentLines, SkipsBlankAndLoneBarLinesOnlyOutsideFences) {
  TextLines source("\n\n|\n|\n```\n\n|\n\n```\n\nx");
  DocumentLines lines(source);
  MdLine line;
  EXPECT_EQ(lines.skip_blank_lines(), 2U);
  EXPECT_EQ(lines.skip_lone_bar_lines(), 2U);
  ASSERT_TRUE(lines.next(line));
  EXPECT_EQ(testing::describe(line), "code:[]c");
  EXPECT_EQ(lines.skip_lone_bar_lines(), 0U);
  ASSERT_TRUE(lines.next(line));
  EXPECT_EQ(testing::describe(line), "code:[|]c");
  EXPECT_EQ(lines.skip_blank_lines(), 0U);
  ASSERT_TRUE(lines.next(line));
  EXPECT_EQ(testing::describe(line), "code:[]c");
  ASSERT_TRUE(lines.next(line));
  EXPECT_EQ(lines.skip_blank_lines(), 0U);
  EXPECT_EQ(testing::describe(line), "p:");
  ASSERT_TRUE(lines.next(line));
  EXPECT_EQ(testing::describe(line), "p:[x]");
}

// Copies stay where they are while more are made, small and large, and the store's
// memory is used again once it is cleared.
TEST(LineStore, KeepsCopiesUntilCleared) {
  LineStore store;
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> lines;
    std::vector<std::string_view> copies;
    for (std::size_t i = 0; i < 3000; ++i) {
      lines.push_back(std::string(i % 7 == 0 ? 70'000 : i % 50, static_cast<char>('a' + i % 26)));
      copies.push_back(store.keep(lines.back()));
      ASSERT_NE(copies.back().data(), lines.back().data());
    }
    std::size_t size = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(copies[i], lines[i]) << i;
      size += lines[i].size();
    }
    EXPECT_EQ(store.size(), size);
    store.clear();
    EXPECT_EQ(store.size(), 0U);
  }
  EXPECT_EQ(store.keep(""), "");
}

}  // namespace
}  // namespace velmark
