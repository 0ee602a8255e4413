// Markdown reading: the line classifier and the inline parser.
//
// DocumentLines is what the layout reads a document through, and parse_markdown
// collects its lines; the other functions are the steps they are made of, public so
// that each can be tested alone. None of them fails, and each is linear in its input.
#pragma once

#include <cstddef>
#include <limits>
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
// first "|" that ends a table cell, leaving pos on it. The spans are appended to
// `spans`, so that a caller reusing one list parses without allocating.
void parse_spans(LineScanner& scanner, bool stop_at_pipe, std::vector<Span>& spans);
// The same, into a list of its own.
[[nodiscard]] std::vector<Span> parse_spans(LineScanner& scanner, bool stop_at_pipe);

// Passed as the cells to keep of a table line: all of them.
inline constexpr std::size_t ALL_CELLS = std::numeric_limits<std::size_t>::max();

// The document lines of a source, one at a time: fenced code blocks are followed
// and their fence lines dropped. A mark is a place to come back to, with the fence
// state there.
//
// Of a table line only the first `kept_cells` cells (or alignments) are kept; a line
// with more is marked cut, and its later cells are not parsed unless that is needed
// to tell a separator line from a row.
class DocumentLines {
 public:
  struct Mark {
    SourcePosition position;
    bool in_fence = false;
  };

  explicit DocumentLines(SourceLines& source, std::size_t kept_cells = ALL_CELLS)
      : source_(source), kept_cells_(kept_cells) {}

  // The next line, or false at the end. Its spans view into the source's line,
  // valid until the next call of next() or back_to(), or, while lines are kept in a
  // store, until the store is cleared.
  [[nodiscard]] bool next(MdLine& line);

  // From now on, with a store, every line is read from the source's text or from a
  // copy in `store`, so that it lasts until the store is cleared; without one (null)
  // a line may be read from the source's buffer.
  void keep_lines_in(LineStore* store) { store_ = store; }

  // Whether the last line read lies in the source's text or in the store, and so
  // stays valid after the next read.
  [[nodiscard]] bool lasts() const;

  // Moves past blank lines (outside fenced blocks) that come next, and gives how
  // many: each is a line next() would give as a Paragraph with no spans. It may skip
  // fewer than there are, down to none.
  [[nodiscard]] std::size_t skip_blank_lines() { return in_fence_ ? 0 : source_.skip_empty_lines(); }
  // The same for lines of a lone "|", each a line next() would give as a TableRule
  // without alignments.
  [[nodiscard]] std::size_t skip_lone_bar_lines() { return in_fence_ ? 0 : source_.skip_lone_bar_lines(); }

  [[nodiscard]] Mark mark() const { return {source_.position(), in_fence_}; }
  void back_to(Mark mark);

 private:
  SourceLines& source_;
  std::size_t kept_cells_;
  LineStore* store_ = nullptr;
  bool in_fence_ = false;
  // The last line read, for lasts(): empty for a blank line, which views nothing;
  // kept when it was read with a store.
  std::string_view last_line_;
  bool last_kept_ = false;
};

// The whole document. The result borrows `text`.
[[nodiscard]] MdText parse_markdown(std::string_view text);

// One line read outside a fenced block; may yield CodeFence. Of a table line only
// the first `kept_cells` cells are kept (see DocumentLines).
[[nodiscard]] MdLine classify_line(std::string_view line, std::size_t kept_cells = ALL_CELLS);
// The same, into `out`, whose span and cell lists are reused where it already holds
// a line of the same sort: once they have grown, a line is read without allocating.
void classify_line(std::string_view line, std::size_t kept_cells, MdLine& out);

// One line read inside a fenced block: CodeFence for a closing fence, otherwise a
// Code line holding the whole line.
[[nodiscard]] MdLine code_line(std::string_view line);
void code_line(std::string_view line, MdLine& out);

// The cells of a line that begins with "|".
[[nodiscard]] TableCells parse_table_cells(std::string_view line);

// A line that begins with "|" as a separator line or a row, its first `kept_cells`
// cells or alignments kept.
[[nodiscard]] MdLine table_line(std::string_view line, std::size_t kept_cells);
void table_line(std::string_view line, std::size_t kept_cells, MdLine& out);

// The alignments when the cells form a separator line, nothing for an ordinary row.
[[nodiscard]] std::optional<std::vector<ColumnAlignment>> table_alignments(const TableCells& cells);

}  // namespace velmark
