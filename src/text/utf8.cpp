#include "text/utf8.h"

#include <array>
#include <bit>
#include <cstdint>

#include "text/byte_blocks.h"

namespace velmark {

namespace {

// What the check of a whole text needs of a lead byte, taken from utf8_detail::Lead:
// the range of the second byte as its low end and width, and which of the third
// and fourth bytes must be continuations, as a mask and the value the masked pair
// must have (the third byte low, the fourth high). A byte that starts no sequence
// asks for a value the mask cannot give.
struct LeadCheck {
  std::uint8_t length = 0;
  unsigned char low = 0;
  unsigned char width = 0;
  std::uint16_t rest_mask = 0;
  std::uint16_t rest_value = 0;
};

constexpr std::array<LeadCheck, 256> LEAD_CHECKS = [] {
  std::array<LeadCheck, 256> checks{};
  for (std::size_t b = 0; b < checks.size(); ++b) {
    const utf8_detail::Lead lead = utf8_detail::LEADS[b];
    LeadCheck& check = checks[b];
    check.length = lead.length;
    check.low = lead.low;
    check.width = static_cast<unsigned char>(lead.high - lead.low);
    if (lead.length == 0) check.rest_value = 1;
    if (lead.length == 3) {
      check.rest_mask = 0x00C0;
      check.rest_value = 0x0080;
    } else if (lead.length == 4) {
      check.rest_mask = 0xC0C0;
      check.rest_value = 0x8080;
    }
  }
  return checks;
}();

}  // namespace

bool is_well_formed_utf8(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  // While a character starts before this, four bytes are left from its start.
  const std::size_t four_left_end = text.size() >= 4 ? text.size() - 3 : 0;
  std::size_t pos = 0;
  while (true) {
    // ASCII, nearly all of a README, is valid as it is and passed over in bulk. After
    // a character past ASCII the block after it is looked at first: the next such
    // character is often near, as in a line of accented words.
    if (const unsigned others =
            text.size() - pos >= bytes::BLOCK_SIZE ? bytes::block_non_ascii(text.data() + pos) : 0;
        others != 0) {
      pos += static_cast<std::size_t>(std::countr_zero(others));
    } else {
      pos = bytes::skip_ascii(text, pos);
    }
    // A run of other characters, as in a line of Japanese, is taken a character at
    // a time without going back to the bulk skip after each. While four bytes are
    // left, a character is checked without a look at the length of the text: its
    // second byte against one range, its third and fourth together.
    while (pos < four_left_end && byte(pos) >= 0x80) {
      const LeadCheck& check = LEAD_CHECKS[byte(pos)];
      if (static_cast<unsigned char>(byte(pos + 1) - check.low) > check.width) return false;
      const unsigned rest = byte(pos + 2) | unsigned{byte(pos + 3)} << 8;
      if ((rest & check.rest_mask) != check.rest_value) return false;
      pos += check.length;
    }
    while (pos < text.size() && byte(pos) >= 0x80) {
      const std::size_t length = utf8_sequence_length(text, pos);
      if (length == 0) return false;
      pos += length;
    }
    if (pos == text.size()) return true;
  }
}

}  // namespace velmark
