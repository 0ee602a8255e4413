// The document builder: splits the text into lines and follows fenced code blocks.

#include "markdown/parse.h"

#include "markdown/source_lines.h"

namespace velmark {

bool DocumentLines::next(MdLine& md_line) {
  std::string_view line;
  while (source_.next(line)) {
    if (line.empty() && !in_fence_) {
      // A blank line, the most common of all: a Paragraph with no spans.
      if (auto* normal = std::get_if<MdLine::Normal>(&md_line.value)) {
        normal->line.kind = LineKind::paragraph();
        normal->line.spans.clear();
      } else {
        md_line.value = MdLine::Normal{SpanLine{LineKind::paragraph(), {}}};
      }
      last_line_ = {};
      return true;
    }
    if (store_ != nullptr && !source_.in_text(line)) line = store_->keep(line);
    last_line_ = line;
    last_kept_ = store_ != nullptr;
    if (in_fence_) {
      code_line(line, md_line);
    } else if (line.starts_with('|')) {
      // A table line, read straight through: long tables are read twice, and it is
      // never a fence.
      table_line(line, kept_cells_, md_line);
      return true;
    } else {
      classify_line(line, kept_cells_, md_line);
    }
    if (!std::holds_alternative<MdLine::CodeFence>(md_line.value)) return true;
    in_fence_ = !in_fence_;  // fence lines never reach the document
  }
  return false;
}

bool DocumentLines::lasts() const { return last_kept_ || last_line_.empty() || source_.in_text(last_line_); }

void DocumentLines::back_to(Mark mark) {
  source_.seek(mark.position);
  in_fence_ = mark.in_fence;
}

MdText parse_markdown(std::string_view text) {
  MdText document;
  TextLines source(text);
  DocumentLines lines(source);
  MdLine line;
  while (lines.next(line)) document.lines.push_back(std::move(line));
  return document;
}

}  // namespace velmark
