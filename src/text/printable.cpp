/*
 * Builds both display forms left to right: printable decides per decoded character, while
 * escaped_path joins the pieces put_escaped_path hands it.
 */
#include "text/printable.h"

#include "text/utf8.h"

namespace velmark {

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedChar c = decode_utf8(text, pos);
    if (is_invalid(c)) {
      // One mark per bad byte, as decoding consumes just one: a cut-off E6 97 gives two.
      out += "\xEF\xBF\xBD";
    } else if (c.value == 0x1B || (c.value >= 0x80 && c.value <= 0x9F)) {
      // Dropped: see the header.
    } else {
      out.append(text.substr(pos, c.length));
    }
    pos += c.length;
  }
  return out;
}

std::string escaped_path(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  put_escaped_path(path, [&](std::string_view piece) { out.append(piece); });
  return out;
}

}  // namespace velmark
