#include "markdown/source_lines.h"

#include <cstring>

namespace velmark {

CutLine cut_line(std::string_view text, std::size_t start) {
  const char* from = text.data() + start;
  const void* lf = std::memchr(from, '\n', text.size() - start);
  if (lf == nullptr) return {text.substr(start), text.size(), false};
  const auto end = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
  return {text.substr(start, end - start), end + 1, true};
}

bool LinesOfText::cut_next(CutLine& cut) {
  if (position_ >= text_.size()) return false;
  cut = cut_line(text_, position_);
  position_ = cut.next;
  return true;
}

bool TextLines::next(std::string_view& line) {
  CutLine cut;
  if (!cut_next(cut)) return false;
  line = cut.line;
  if (cut.ended_by_line_feed && line.ends_with('\r')) line.remove_suffix(1);
  return true;
}

}  // namespace velmark
