// The document builder: splits the text into lines and follows fenced code blocks.

#include "markdown/parse.h"

namespace velmark {

MdText parse_markdown(std::string_view text) {
  MdText document;
  bool in_fence = false;
  std::size_t start = 0;
  while (start < text.size()) {
    // A line ends at LF, losing a CR just before it. A last line without LF is
    // kept whole, a CR at its end included.
    std::string_view line;
    const std::size_t lf = text.find('\n', start);
    if (lf == std::string_view::npos) {
      line = text.substr(start);
      start = text.size();
    } else {
      line = text.substr(start, lf - start);
      if (line.ends_with('\r')) line.remove_suffix(1);
      start = lf + 1;
    }

    MdLine md_line = in_fence ? code_line(line) : classify_line(line);
    if (std::holds_alternative<MdLine::CodeFence>(md_line.value)) {
      in_fence = !in_fence;  // fence lines never reach the document
    } else {
      document.lines.push_back(std::move(md_line));
    }
  }
  return document;
}

}  // namespace velmark
