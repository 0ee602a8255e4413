#include "cli/similarity.h"

#include <gtest/gtest.h>

namespace velmark {
namespace {

TEST(JaroSimilarity, PublishedValues) {
  EXPECT_NEAR(jaro_similarity("output", "output-dir"), 0.8667, 1e-4);
  EXPECT_NEAR(jaro_similarity("verbose", "version"), 0.7429, 1e-4);
  EXPECT_NEAR(jaro_similarity("MARTHA", "MARHTA"), 0.9444, 1e-4);
  EXPECT_NEAR(jaro_similarity("DIXON", "DICKSONX"), 0.7667, 1e-4);
  // An odd number of out-of-order matches gives a fractional transposition count.
  EXPECT_NEAR(jaro_similarity("abc", "bca"), 0.0, 1e-9);
  EXPECT_NEAR(jaro_similarity("ab", "ba"), 0.0, 1e-9);
}

TEST(JaroSimilarity, Bounds) {
  EXPECT_EQ(jaro_similarity("help", "help"), 1.0);
  EXPECT_EQ(jaro_similarity("", "help"), 0.0);
  EXPECT_EQ(jaro_similarity("xyz", "help"), 0.0);
  EXPECT_EQ(jaro_similarity("a", "a"), 1.0);
}

TEST(JaroSimilarity, ComparesCharactersNotBytes) {
  // "é" is two bytes but one character: one mismatch among four characters.
  EXPECT_NEAR(jaro_similarity("hélp", "help"), jaro_similarity("hxlp", "help"), 1e-12);
  EXPECT_GT(jaro_similarity("h\xff"
                            "lp",
                            "help"),
            0.0);
}

}  // namespace
}  // namespace velmark
