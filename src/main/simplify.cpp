/*
 * Two separate single-pass rewrites of Markdown text: one cuts tags line by line, the other swaps
 * square brackets for bold markers.
 */
#include "main/simplify.h"

namespace velmark {

std::string remove_html(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t line_start = 0;
  while (line_start <= text.size()) {
    auto line_end = text.find('\n', line_start);
    if (line_end == std::string_view::npos) line_end = text.size();
    const auto line = text.substr(line_start, line_end - line_start);
    // The cut runs from the line's first «<» to its last «>», so text between two tags goes with
    // them; «2 > 1 < 3» stays whole.
    const auto open = line.find('<');
    const auto close = line.rfind('>');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
      out.append(line.substr(0, open));
      out.append(line.substr(close + 1));
    } else {
      out.append(line);
    }
    // Leaving before the line feed is added keeps a text without a final one from gaining it.
    if (line_end == text.size()) break;
    out += '\n';
    line_start = line_end + 1;
  }
  return out;
}

std::string rewrite_brackets(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 8);
  // Runs without brackets are copied whole.
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '[' && c != ']') continue;
    out.append(text.substr(start, i - start));
    // «[a](b)» becomes «**a** (b)».
    out += c == '[' ? std::string_view("**") : std::string_view("** ");
    start = i + 1;
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace velmark
