/*
 * Scores how alike two texts are, from 0.0 to 1.0. Both are decoded to code points, then one pass
 * pairs equal characters that lie close together and a second compares the paired ones in order.
 * The two flag vectors carry the pairing between the passes.
 */
#include "cli/similarity.h"

#include <algorithm>
#include <string>
#include <vector>

#include "text/utf8.h"

namespace velmark {
namespace {

std::u32string decode(std::string_view text) {
  std::u32string chars;
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedChar c = decode_utf8(text, pos);
    chars.push_back(c.value);
    pos += c.length;
  }
  return chars;
}

}  // namespace

double jaro_similarity(std::string_view a_text, std::string_view b_text) {
  const std::u32string a = decode(a_text);
  const std::u32string b = decode(b_text);
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;

  // Characters match when equal and no further apart than this window.
  const std::size_t half_longest = std::max(a.size(), b.size()) / 2;
  // The guard keeps the unsigned subtraction from wrapping for two one-character texts; lengths 6
  // and 10 give a window of 4.
  const std::size_t window = half_longest > 0 ? half_longest - 1 : 0;
  std::vector<bool> a_matched(a.size(), false);
  std::vector<bool> b_matched(b.size(), false);
  std::size_t matches = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::size_t from = i > window ? i - window : 0;
    const std::size_t to = std::min(b.size(), i + window + 1);
    for (std::size_t j = from; j < to; ++j) {
      if (!b_matched[j] && a[i] == b[j]) {
        a_matched[i] = b_matched[j] = true;
        ++matches;
        break;
      }
    }
  }
  if (matches == 0) return 0.0;

  // Half the number of matched characters that appear in a different order.
  std::size_t out_of_order = 0;
  // Both flag vectors have equally many set entries, so the inner search for the next matched j
  // stays in range.
  for (std::size_t i = 0, j = 0; i < a.size(); ++i) {
    if (!a_matched[i]) continue;
    while (!b_matched[j]) ++j;
    if (a[i] != b[j]) ++out_of_order;
    ++j;
  }
  const double m = static_cast<double>(matches);
  const double transpositions = static_cast<double>(out_of_order) / 2.0;
  // For "verbose" against "version", 5 characters match and s and o are swapped, which is one
  // transposition: (5/7 + 5/7 + 4/5) / 3 = 0.743.
  return (m / static_cast<double>(a.size()) + m / static_cast<double>(b.size()) + (m - transpositions) / m) /
         3.0;
}

}  // namespace velmark
