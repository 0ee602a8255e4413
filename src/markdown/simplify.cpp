#include "markdown/simplify.h"

#include <cstdint>
#include <cstring>

namespace velmark {

namespace {

constexpr std::uint64_t EACH_BYTE = 0x0101010101010101u;
constexpr std::uint64_t HIGH_BITS = 0x8080808080808080u;

// Nonzero exactly when some byte of `word` is zero.
constexpr std::uint64_t zero_byte_bits(std::uint64_t word) { return (word - EACH_BYTE) & ~word & HIGH_BITS; }

// The position of the first "[" or "]" at or after `pos`, or text.size(). Eight
// bytes are looked at a time; nearly all of a README holds neither.
std::size_t find_bracket(std::string_view text, std::size_t pos) {
  for (; pos + 8 <= text.size(); pos += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + pos, sizeof word);
    if ((zero_byte_bits(word ^ (EACH_BYTE * '[')) | zero_byte_bits(word ^ (EACH_BYTE * ']'))) != 0) break;
  }
  for (; pos < text.size(); ++pos) {
    if (text[pos] == '[' || text[pos] == ']') return pos;
  }
  return pos;
}

}  // namespace

std::string remove_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Lines without a "<" are copied in bulk: from `copied` up to the line that holds
  // the next "<", which alone is looked at.
  std::size_t copied = 0;
  while (copied < text.size()) {
    const std::size_t open = text.find('<', copied);
    if (open == std::string_view::npos) break;
    std::size_t line_end = text.find('\n', open);
    if (line_end == std::string_view::npos) line_end = text.size();
    const std::size_t last_close = text.substr(open, line_end - open).rfind('>');
    if (last_close != std::string_view::npos) {
      const std::size_t close = open + last_close;
      // Everything before the "<" on its line was copied with the run before it.
      out.append(text.substr(copied, open - copied));
      out.append(text.substr(close + 1, line_end - close - 1));
    } else {
      out.append(text.substr(copied, line_end - copied));
    }
    copied = line_end;  // the line feed, if any, starts the next run
  }
  if (copied < text.size()) out.append(text.substr(copied));
  return out;
}

std::string rewrite_brackets(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  // Runs without brackets are copied whole.
  std::size_t start = 0;
  while (true) {
    const std::size_t bracket = find_bracket(text, start);
    if (bracket == text.size()) break;
    out.append(text.substr(start, bracket - start));
    out += text[bracket] == '[' ? std::string_view("**") : std::string_view("** ");
    start = bracket + 1;
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace velmark
