/*
 * Folds a text character by character: each is decoded, looked up in a table of folding pairs and
 * encoded again, while bytes that don't decode are copied through.
 */
#include "text/case_fold.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "text/utf8.h"

namespace velmark {

namespace {

struct CaseFoldPair {
  std::uint32_t from;
  std::uint32_t to;
};

#include "text/case_fold_table.inc"

char32_t fold(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
  // The search needs the table sorted by from. It stops at the first pair not below c, which may
  // belong to a later character, so equality is checked too.
  const auto found =
      std::lower_bound(std::begin(SIMPLE_CASE_FOLDS), std::end(SIMPLE_CASE_FOLDS), c,
                       [](const CaseFoldPair& pair, char32_t value) { return pair.from < value; });
  return found != std::end(SIMPLE_CASE_FOLDS) && found->from == c ? found->to : c;
}

}  // namespace

std::string simple_case_fold(std::string_view text) {
  std::string folded;
  folded.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const DecodedChar decoded = decode_utf8(text, at);
    if (is_invalid(decoded)) {
      folded += text[at];
    } else {
      folded += encode_utf8(fold(decoded.value)).view();
    }
    at += decoded.length;
  }
  return folded;
}

}  // namespace velmark
