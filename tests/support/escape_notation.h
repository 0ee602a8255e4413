// Expected output written the way it reads: "ESC" stands for the escape character.
#pragma once

#include <string>
#include <string_view>

namespace velmark::testing {

inline std::string esc(std::string_view notation) {
  std::string out;
  for (std::size_t i = 0; i < notation.size(); ++i) {
    if (notation.substr(i, 3) == "ESC") {
      out.push_back('\x1b');
      i += 2;
    } else {
      out.push_back(notation[i]);
    }
  }
  return out;
}

}  // namespace velmark::testing
