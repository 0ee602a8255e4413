// Block markers that both whole lines and table cells recognise.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace velmark {

// A list bullet is "* " behind 0 to 3 spaces; the marker is depth + 2 bytes long.
constexpr std::optional<std::uint8_t> list_item_depth(std::string_view text) {
  std::uint8_t depth = 0;
  while (depth < 3 && depth < text.size() && text[depth] == ' ') ++depth;
  if (text.substr(depth).starts_with("* ")) return depth;
  return std::nullopt;
}

constexpr std::size_t list_marker_length(std::uint8_t depth) { return depth + std::size_t{2}; }

}  // namespace velmark
