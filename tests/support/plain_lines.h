// Rendered text as the lines a reader sees: escape sequences taken out.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "velmark/velmark.h"

namespace velmark::testing {

// The rendered lines with their escape sequences taken out.
inline std::vector<std::string> plain_lines(std::string_view markdown, std::uint16_t width,
                                            bool simplify_readme = false) {
  const RenderedText rendered =
      render_to_string(markdown, RenderOptions{.width = width, .simplify_readme = simplify_readme});
  EXPECT_TRUE(rendered.ok());
  std::vector<std::string> lines(1);
  for (std::size_t i = 0; i < rendered.text.size(); ++i) {
    const char c = rendered.text[i];
    if (c == '\x1b') {
      while (i < rendered.text.size() && rendered.text[i] != 'm') ++i;
    } else if (c == '\n') {
      lines.emplace_back();
    } else {
      lines.back() += c;
    }
  }
  EXPECT_EQ(lines.back(), "");
  lines.pop_back();
  return lines;
}

}  // namespace velmark::testing
