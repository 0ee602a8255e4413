#include "markdown/source_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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
