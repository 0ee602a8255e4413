#include "text/utf8.h"

#include "text/byte_blocks.h"
#include "text/bytes.h"

namespace velmark {

bool is_well_formed_utf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // ASCII, nearly all of a README, is valid as it is: take it sixteen bytes at a
    // time, and eight near the end.
    if (text.size() - pos >= bytes::BLOCK_SIZE && bytes::block_non_ascii(text.data() + pos) == 0) {
      pos += bytes::BLOCK_SIZE;
      continue;
    }
    if (text.size() - pos >= bytes::WORD_SIZE &&
        bytes::non_ascii_bits(bytes::load_word(text.data() + pos)) == 0) {
      pos += bytes::WORD_SIZE;
      continue;
    }
    const DecodedChar decoded = decode_utf8(text, pos);
    if (is_invalid(decoded)) return false;
    pos += decoded.length;
  }
  return true;
}

}  // namespace velmark
