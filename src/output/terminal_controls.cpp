#include "output/terminal_controls.h"

#include <cstring>

namespace velmark {

namespace {

constexpr unsigned char ESC = 0x1B;
// Lead byte of U+0080 to U+00BF; the C1 controls are those whose second byte is 80 to 9F.
constexpr unsigned char C1_LEAD = 0xC2;

constexpr std::size_t SHORT_TEXT = 64;

const char* find_byte(const char* from, const char* end, unsigned char byte) {
  const void* found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
  return found ? static_cast<const char*>(found) : end;
}

bool is_c1_continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; }

}  // namespace

void append_without_terminal_controls(std::string& out, std::string_view text) {
  if (text.empty()) return;  // memchr must not see the null data of an empty view
  // Most span texts are a few words long; one pass over their bytes beats two
  // memchr calls. Longer texts take the memchr road below.
  if (text.size() <= SHORT_TEXT && !may_hold_terminal_controls(text)) {
    out += text;
    return;
  }
  const char* from = text.data();
  const char* const end = from + text.size();
  // Almost every text holds neither byte: two memchr scans and one append.
  const char* next_esc = find_byte(from, end, ESC);
  const char* next_lead = find_byte(from, end, C1_LEAD);
  while (true) {
    const char* stop = next_esc < next_lead ? next_esc : next_lead;
    out.append(from, stop);
    if (stop == end) return;
    if (stop == next_esc) {
      from = stop + 1;
      next_esc = find_byte(from, end, ESC);
    } else {
      const bool is_c1 = stop + 1 < end && is_c1_continuation(static_cast<unsigned char>(stop[1]));
      if (is_c1) {
        from = stop + 2;
      } else {
        out.push_back(*stop);  // a lead byte of some other character: kept
        from = stop + 1;
      }
      next_lead = find_byte(from, end, C1_LEAD);
    }
  }
}

}  // namespace velmark
