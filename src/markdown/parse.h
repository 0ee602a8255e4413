// Markdown reading: the line classifier and the inline parser.
//
// parse_markdown is the one entry point the rest of the program uses; the other
// functions are the steps it is made of, public so that each can be tested alone.
// None of them fails, and each is linear in its input.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "markdown/document.h"
#include "markdown/source_lines.h"

namespace velmark {

// The state of the inline parser over one line: where the pending text begins and
// the style flags in force. Flags never carry from one line (or cell) to the next.
struct LineScanner {
  std::string_view line;
  std::size_t pos = 0;
  bool bold = false;
  bool italic = false;
  bool code = false;
  bool strikeout = false;
};

// Cuts scanner.line from scanner.pos into spans. With stop_at_pipe it stops on the
// first "|" that ends a table cell, leaving pos on it.
std::vector<Span> parse_spans(LineScanner& scanner, bool stop_at_pipe);

// The document lines of a source, one at a time: fenced code blocks are followed
// and their fence lines dropped. A mark is a place to come back to, with the fence
// state there.
class DocumentLines {
 public:
  struct Mark {
    SourcePosition position;
    bool in_fence = false;
  };

  explicit DocumentLines(SourceLines& source) : source_(source) {}

  // The next line, or false at the end. Its spans view into the source's line,
  // valid until the next call of next() or back_to().
  [[nodiscard]] bool next(MdLine& line);

  [[nodiscard]] Mark mark() const;
  void back_to(Mark mark);

 private:
  SourceLines& source_;
  bool in_fence_ = false;
};

// The whole document. The result borrows `text`.
[[nodiscard]] MdText parse_markdown(std::string_view text);

// One line read outside a fenced block; may yield CodeFence.
[[nodiscard]] MdLine classify_line(std::string_view line);

// One line read inside a fenced block: CodeFence for a closing fence, otherwise a
// Code line holding the whole line.
[[nodiscard]] MdLine code_line(std::string_view line);

// The cells of a line that begins with "|".
[[nodiscard]] TableCells parse_table_cells(std::string_view line);

// The alignments when the cells form a separator line, nothing for an ordinary row.
[[nodiscard]] std::optional<std::vector<ColumnAlignment>> table_alignments(const TableCells& cells);

}  // namespace velmark
