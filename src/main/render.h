// The render step: simplified Markdown text in, the whole terminal-styled document out.
#pragma once

#include <string>
#include <string_view>

namespace velmark {

// Lays `text` out at the current terminal width and writes it with escape sequences:
// every laid-out line followed by one line feed. Never fails.
[[nodiscard]] std::string render(std::string_view text);

}  // namespace velmark
