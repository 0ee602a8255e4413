#include "text/case_fold.h"

#include <gtest/gtest.h>

#include <string>

namespace velmark {
namespace {

TEST(SimpleCaseFold, FoldsAsAFoldingFileSystemComparesNames) {
  struct Case {
    std::string text;
    std::string folded;
  };
  const Case cases[] = {
      {"Chess", "chess"},
      {"README.md", "readme.md"},
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},                // Été → été
      {"\xCE\xA3\xCE\x91\xCE\xA3", "\xCF\x83\xCE\xB1\xCF\x83"},  // ΣΑΣ → σασ
      {"\xCF\x82", "\xCF\x83"},                                  // final ς → σ
      {"\xE2\x84\xAA", "k"},                                     // KELVIN SIGN
      {"\xEF\xBC\xA1", "\xEF\xBD\x81"},                          // fullwidth Ａ → ａ
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                  // Deseret, four bytes
      {"\xC3\x9F", "\xC3\x9F"},                                  // ß: only a full folding
      {"\xC4\xB0", "\xC4\xB0"},                                  // İ: only full or Turkic
      {"A\xFF"
       "B\xC3",
       "a\xFF"
       "b\xC3"},  // invalid bytes stay
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(simple_case_fold(c.text), c.folded) << c.text;
}

}  // namespace
}  // namespace velmark
