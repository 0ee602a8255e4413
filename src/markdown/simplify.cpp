#include "markdown/simplify.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "text/byte_blocks.h"

namespace velmark {

namespace {

// The position of the first "[" or "]" at or after `pos`, or text.size(). Nearly
// all of a README holds neither.
std::size_t find_bracket(std::string_view text, std::size_t pos) {
  return bytes::find_first_of<'[', ']'>(text, pos);
}

// Whether `line` holds a "<", "[" or "]": a line without them is left as it is.
bool needs_simplifying(std::string_view line) {
  return bytes::find_first_of<'<', '[', ']'>(line, 0) != line.size();
}

// Writes `text` with its brackets rewritten at `to`, which has room for
// simplified_room(text.size()) bytes, and gives the end of what it wrote. Each
// replacement is put as one four-byte store, the bytes past it overwritten next.
char* write_rewritten_brackets(char* to, std::string_view text) {
  std::size_t start = 0;
  while (true) {
    const std::size_t bracket = find_bracket(text, start);
    std::memcpy(to, text.data() + start, bracket - start);
    to += bracket - start;
    if (bracket == text.size()) return to;
    std::memcpy(to, "**  ", 4);
    to += text[bracket] == '[' ? 2 : 3;  // "**" or "** "
    start = bracket + 1;
  }
}

// The room write_simplified_line needs for a line of `line_size` bytes: a "]"
// grows to three bytes, and the last replacement is stored four bytes wide.
std::size_t simplified_room(std::size_t line_size) { return 3 * line_size + 1; }

// Writes `line` at `to` with its tag removed, then its brackets rewritten, and gives
// the end of what it wrote. `to` has room for simplified_room(line.size()) bytes.
char* write_simplified_line(char* to, std::string_view line) {
  const std::size_t open = line.find('<');
  const std::size_t close = open == std::string_view::npos ? open : line.rfind('>');
  if (close == std::string_view::npos || close < open) return write_rewritten_brackets(to, line);
  to = write_rewritten_brackets(to, line.substr(0, open));
  return write_rewritten_brackets(to, line.substr(close + 1));
}

}  // namespace

std::string_view LineSimplifier::simplify(std::string_view line) {
  if (!in_fence_ && needs_simplifying(line)) {
    const std::size_t room = simplified_room(line.size());
    if (room > room_) {
      buffer_ = std::make_unique_for_overwrite<char[]>(room);
      room_ = room;
    }
    line = std::string_view(
        buffer_.get(), static_cast<std::size_t>(write_simplified_line(buffer_.get(), line) - buffer_.get()));
  }
  // A line that comes out beginning with three backticks opens or closes a block.
  if (line.starts_with("```")) in_fence_ = !in_fence_;
  return line;
}

std::string simplified_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  LineSimplifier simplifier;
  for (std::size_t start = 0; start < text.size();) {
    const CutLine cut = cut_line(text, start);
    out.append(simplifier.simplify(cut.line));
    if (cut.ended_by_line_feed) out += '\n';
    start = cut.next;
  }
  return out;
}

bool SimplifiedLines::next(std::string_view& line) {
  CutLine cut;
  if (!cut_next(cut)) return false;
  line = simplifier_.simplify(cut.line);
  // A last line without a line feed that simplifies to nothing leaves the
  // simplified text ending in the line feed before it: there is no line.
  if (line.empty() && !cut.ended_by_line_feed) return false;
  // The carriage return of a CRLF line end is taken off after simplifying, as the
  // parser does on the simplified text.
  if (cut.ended_by_line_feed && line.ends_with('\r')) line.remove_suffix(1);
  return true;
}

}  // namespace velmark
