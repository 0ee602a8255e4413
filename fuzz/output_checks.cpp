/*
 * Scans rendered output for the properties the fuzz targets assert, keeping no state between
 * calls. Only without_sgr judges its input, ending the process through check and violated; the
 * other scans return a result for the caller to test. SGR sequences have to come out before
 * has_c0_or_del runs, since it counts ESC as a control.
 */
#include "output_checks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velmark::fuzzing {

void violated(const char* what) {
  std::fprintf(stderr, "invariant violated: %s\n", what);
  std::abort();
}

std::string without_sgr(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t esc = text.find('\x1b', pos);
    if (esc == std::string_view::npos) {
      out.append(text.substr(pos));
      break;
    }
    out.append(text.substr(pos, esc - pos));
    std::size_t end = esc + 1;
    check(end < text.size() && text[end] == '[', "ESC not followed by [");
    ++end;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == ';')) ++end;
    // At least one parameter byte is required: ESC "[m" stops with end at esc + 2 and aborts,
    // while ESC "[0m" reaches esc + 3 and passes.
    check(end < text.size() && text[end] == 'm' && end > esc + 2,
          "ESC does not open a well-formed SGR sequence");
    pos = end + 1;
  }
  return out;
}

bool has_c1(std::string_view text) {
  // Resuming one byte on, not two, still finds the pair in C2 C2 85.
  for (std::size_t pos = text.find('\xC2'); pos != std::string_view::npos; pos = text.find('\xC2', pos + 1)) {
    if (pos + 1 < text.size()) {
      const auto next = static_cast<unsigned char>(text[pos + 1]);
      if (next >= 0x80 && next <= 0x9F) return true;
    }
  }
  return false;
}

bool has_c0_or_del(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Line feed is the only byte below 0x20 let through; a tab counts.
    return (byte < 0x20 && byte != '\n') || byte == 0x7F;
  });
}

std::size_t count_line_feeds(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

std::string without_bytes(std::string_view text, char a, char b) {
  std::string out(text);
  out.erase(std::remove_if(out.begin(), out.end(), [&](char c) { return c == a || c == b; }), out.end());
  return out;
}

}  // namespace velmark::fuzzing
