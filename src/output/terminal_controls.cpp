#include "output/terminal_controls.h"

namespace velmark {

namespace {

// Lead byte of U+0080 to U+00BF; the C1 controls are those whose second byte is 80 to 9F.
constexpr unsigned char C1_LEAD = 0xC2;

bool is_c1_continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; }

// The first byte at or after `from` that may begin a terminal control, or `end`.
const char* next_candidate(const char* from, const char* end) {
  while (end - from >= 8) {
    std::uint64_t word;
    std::memcpy(&word, from, sizeof word);
    if (word_may_hold_terminal_controls(word)) break;
    from += 8;
  }
  while (from < end && !may_begin_terminal_control(static_cast<unsigned char>(*from))) ++from;
  return from;
}

}  // namespace

void append_without_terminal_controls(std::string& out, std::string_view text) {
  const char* from = text.data();
  const char* const end = from + text.size();
  while (from < end) {
    const char* stop = next_candidate(from, end);
    out.append(from, stop);
    if (stop == end) return;
    const auto byte = static_cast<unsigned char>(*stop);
    if (byte != C1_LEAD) {
      from = stop + 1;  // a C0 control or DEL
    } else if (stop + 1 < end && is_c1_continuation(static_cast<unsigned char>(stop[1]))) {
      from = stop + 2;
    } else {
      out.push_back(*stop);  // the lead byte of some other character: kept
      from = stop + 1;
    }
  }
}

}  // namespace velmark
