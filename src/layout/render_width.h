// The column count documents are laid out to: the width of the terminal the program
// runs in, asked afresh for every document.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmark {

inline constexpr std::uint16_t FALLBACK_COLUMNS = 50;
inline constexpr std::uint16_t FALLBACK_ROWS = 20;

struct TerminalSize {
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;
};

// The terminal size from "/dev/tty" (or standard output), else from "tput".
// Failure holds the last operating-system error code.
struct TerminalSizeResult {
  std::optional<TerminalSize> size;
  int error = 0;
};
[[nodiscard]] TerminalSizeResult query_terminal_size();

// Runs "tput <capability>" and reads the digits it prints; nothing for 0 or no digits.
[[nodiscard]] std::optional<std::uint16_t> read_tput_number(std::string_view capability);

// The terminal's column count, or FALLBACK_COLUMNS when it cannot be found.
[[nodiscard]] std::uint16_t current_render_width();

}  // namespace velmark
