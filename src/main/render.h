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

// The most blank columns the fills of one document may add. Everything else an
// output holds grows with the text times the width, but the pieces of a wrapped code
// line are each filled to the width of their whole block, so a single very long code
// line would fill an output with the square of its length (a 1 MB line, gigabytes).
inline constexpr std::size_t MAX_FILL_COLUMNS = std::size_t{256} << 20;

// render, except that a document whose fills would pass MAX_FILL_COLUMNS fails with
// an error instead of being written into memory.
[[nodiscard]] Result<std::string> render_within_limit(std::string_view text);

}  // namespace velmark
