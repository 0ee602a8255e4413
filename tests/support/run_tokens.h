// The tokens a run of a laid-out line stands for, as the tests expect them.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace velmark::testing {

// The tokens of a run (LaidOutSpanLine::runs): its runs of blanks and of other bytes.
inline std::vector<std::string_view> run_tokens(std::string_view run) {
  std::vector<std::string_view> tokens;
  for (std::size_t from = 0, j = 1; j <= run.size(); ++j) {
    if (j == run.size() || (run[j] == ' ') != (run[j - 1] == ' ')) {
      tokens.push_back(run.substr(from, j - from));
      from = j;
    }
  }
  return tokens;
}

}  // namespace velmark::testing
