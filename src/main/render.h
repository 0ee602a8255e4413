// The render step: simplified Markdown text in, the whole terminal-styled document out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "main/error.h"

namespace velmark {

// Lays `text` out at the current terminal width and writes it with escape sequences:
// every laid-out line followed by one line feed. Never fails.
[[nodiscard]] std::string render(std::string_view text);

// The most columns the writer may add to one document beyond its own text: fills,
// prefixes, table borders and rules, horizontal rules. Each of those can grow with
// the render width for a few bytes of text (a «---» line is a whole row of glyphs
// at 65,535 columns), so a small document could otherwise fill gigabytes.
inline constexpr std::size_t MAX_FILL_COLUMNS = std::size_t{256} << 20;

// render, except that a document whose added columns would pass MAX_FILL_COLUMNS
// fails with an error instead of being written.
[[nodiscard]] Result<std::string> render_within_limit(std::string_view text);

}  // namespace velmark
