#include "text/utf8.h"

#include "text/byte_blocks.h"

namespace velmark {

bool is_well_formed_utf8(std::string_view text) {
  std::size_t pos = 0;
  while (true) {
    // ASCII, nearly all of a README, is valid as it is and passed over in bulk.
    pos = bytes::skip_ascii(text, pos);
    // A run of other characters, as in a line of Japanese, is taken a character at
    // a time without going back to the bulk skip after each.
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) >= 0x80) {
      const std::size_t length = utf8_sequence_length(text, pos);
      if (length == 0) return false;
      pos += length;
    }
    if (pos == text.size()) return true;
  }
}

}  // namespace velmark
