#include "markdown/simplify.h"

#include <cstdint>

#include "text/byte_blocks.h"

namespace velmark {

namespace {

// The position of the first "[" or "]" at or after `pos`, or text.size(). Nearly
// all of a README holds neither.
std::size_t find_bracket(std::string_view text, std::size_t pos) { return bytes::find_first_of<'[', ']'>(text, pos); }

// Whether `line` holds a "<", "[" or "]": a line without them is left as it is.
bool needs_simplifying(std::string_view line) { return bytes::find_first_of<'<', '[', ']'>(line, 0) != line.size(); }

void append_rewritten_brackets(std::string& out, std::string_view text) {
  std::size_t start = 0;
  while (true) {
    const std::size_t bracket = find_bracket(text, start);
    if (bracket == text.size()) break;
    out.append(text.substr(start, bracket - start));
    out += text[bracket] == '[' ? std::string_view("**") : std::string_view("** ");
    start = bracket + 1;
  }
  out.append(text.substr(start));
}

}  // namespace

void append_simplified_line(std::string& out, std::string_view line) {
  const std::size_t open = line.find('<');
  const std::size_t close = open == std::string_view::npos ? open : line.rfind('>');
  if (close == std::string_view::npos || close < open) {
    append_rewritten_brackets(out, line);
    return;
  }
  append_rewritten_brackets(out, line.substr(0, open));
  append_rewritten_brackets(out, line.substr(close + 1));
}

std::string simplified_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  SimplifiedFence fence;
  for (std::size_t start = 0; start < text.size();) {
    const CutLine cut = cut_line(text, start);
    const std::size_t line_start = out.size();
    if (fence.in_fence() || !needs_simplifying(cut.line)) {
      out.append(cut.line);
    } else {
      append_simplified_line(out, cut.line);
    }
    fence.after(std::string_view(out).substr(line_start));
    if (cut.ended_by_line_feed) out += '\n';
    start = cut.next;
  }
  return out;
}

bool SimplifiedLines::next(std::string_view& line) {
  CutLine cut;
  if (!cut_next(cut)) return false;
  line = cut.line;
  if (!fence_.in_fence() && needs_simplifying(line)) {
    line_.clear();
    append_simplified_line(line_, line);
    line = line_;
    // A last line without a line feed that simplifies to nothing leaves the
    // simplified text ending in the line feed before it: there is no line.
    if (line.empty() && !cut.ended_by_line_feed) return false;
  }
  fence_.after(line);
  // The carriage return of a CRLF line end is taken off after simplifying, as the
  // parser does on the simplified text.
  if (cut.ended_by_line_feed && line.ends_with('\r')) line.remove_suffix(1);
  return true;
}

}  // namespace velmark
