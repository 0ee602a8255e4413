#include "output/terminal_controls.h"

#include <bit>

#include "text/byte_blocks.h"

namespace velmark {

namespace {

// Lead byte of U+0080 to U+00BF; the C1 controls are those whose second byte is 80 to 9F.
constexpr unsigned char C1_LEAD = 0xC2;

bool is_c1_continuation(unsigned char byte) { return byte >= 0x80 && byte <= 0x9F; }

// Bit i set where byte i of the sixteen at `block` is one may_begin_terminal_control
// marks.
unsigned block_candidates(const char* block) {
  return bytes::block_below<0x20>(block) | bytes::block_matches<0x7F, C1_LEAD>(block);
}

}  // namespace

std::size_t find_terminal_control(std::string_view text) {
  const auto candidate = [&](std::size_t at) {
    return may_begin_terminal_control(static_cast<unsigned char>(text[at]));
  };
  std::size_t pos = 0;
  for (; text.size() - pos >= bytes::BLOCK_SIZE; pos += bytes::BLOCK_SIZE) {
    const char* block = text.data() + pos;
    if (const unsigned mask = block_candidates(block); mask != 0) {
      return pos + static_cast<std::size_t>(std::countr_zero(mask));
    }
  }
  for (; text.size() - pos >= bytes::WORD_SIZE; pos += bytes::WORD_SIZE) {
    if (!word_may_hold_terminal_controls(bytes::load_word(text.data() + pos))) continue;
    for (std::size_t at = pos; at < pos + bytes::WORD_SIZE; ++at) {
      if (candidate(at)) return at;
    }
  }
  while (pos < text.size() && !candidate(pos)) ++pos;
  return pos;
}

std::size_t terminal_control_length(std::string_view text) {
  if (static_cast<unsigned char>(text[0]) != C1_LEAD) return 1;  // a C0 control or DEL
  return text.size() > 1 && is_c1_continuation(static_cast<unsigned char>(text[1])) ? 2 : 0;
}

bool lines_hold_terminal_controls(std::string_view text) {
  // Whether the candidate byte at `at` is a control in a line's text.
  const auto is_control = [&](std::size_t at) {
    const std::string_view rest = text.substr(at);
    const bool line_end = rest.starts_with('\n') || rest.starts_with("\r\n");
    return !line_end && terminal_control_length(rest) != 0;
  };
  std::size_t pos = 0;
  // Sixteen bytes at a time, line feeds left out of the candidates.
  for (; text.size() - pos >= bytes::BLOCK_SIZE; pos += bytes::BLOCK_SIZE) {
    const char* block = text.data() + pos;
    unsigned candidates = block_candidates(block) & ~bytes::block_matches<'\n'>(block);
    for (; candidates != 0; candidates &= candidates - 1) {
      if (is_control(pos + static_cast<std::size_t>(std::countr_zero(candidates)))) return true;
    }
  }
  for (; pos < text.size(); ++pos) {
    if (may_begin_terminal_control(static_cast<unsigned char>(text[pos])) && is_control(pos)) return true;
  }
  return false;
}

void append_without_terminal_controls(std::string& out, std::string_view text) {
  for_each_written_part(text, [&](std::string_view part) { out.append(part); });
}

}  // namespace velmark
