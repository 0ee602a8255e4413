// The README simplification applied before a README is rendered.
//
// On every line two rewrites run in turn. Tag removal: a line (lines end at line
// feeds; a carriage return is an ordinary character) that holds a "<" with a ">"
// somewhere after it loses everything from its first "<" to its last ">", both
// included, so no tag spans two lines. Bracket rewrite: every "[" becomes "**" and
// every "]" becomes "** ", so that «[docs](target)» comes out as «**docs** (target)».
//
// Fenced code is kept as written: what a reader copies from it must work. A line
// that comes out of the rewrites beginning with three backticks opens a fenced
// block; the lines after it, up to and including the next line that begins with
// three backticks, are kept exactly as they are. A fence never closed keeps every
// line after it. Indented code and inline code are simplified like any other text.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "markdown/source_lines.h"

namespace velmark {

// The fence state of the simplification, from line to line.
class SimplifiedFence {
 public:
  // Whether the next line is inside a fenced block, and so kept as written.
  [[nodiscard]] bool in_fence() const { return in_fence_; }
  void set_in_fence(bool in_fence) { in_fence_ = in_fence; }

  // Follows one line as it comes out (simplified outside a block, as written inside).
  void after(std::string_view line_out) {
    if (line_out.starts_with("```")) in_fence_ = !in_fence_;
  }

 private:
  bool in_fence_ = false;
};

// The room write_simplified_line needs for a line of `line_size` bytes: a "]"
// grows to three bytes, and the last replacement is stored four bytes wide.
[[nodiscard]] std::size_t simplified_room(std::size_t line_size);

// Writes one line (no line feed in it) at `to` with both rewrites, its tag removed,
// then its brackets rewritten, and gives the end of what it wrote. `to` must have
// room for simplified_room(line.size()) bytes.
char* write_simplified_line(char* to, std::string_view line);

// write_simplified_line, appending to `out`.
void append_simplified_line(std::string& out, std::string_view line);

// The whole text simplified, its line feeds kept.
[[nodiscard]] std::string simplified_text(std::string_view text);

// The lines of a README as the renderer reads them: the lines of
// simplified_text(text) without that copy of the whole text. A line that needs no
// change is a view into the README; one that does is made in a buffer reused from
// line to line. A position holds the fence state, so a block read again comes out
// the same.
class SimplifiedLines final : public LinesOfText {
 public:
  using LinesOfText::LinesOfText;
  [[nodiscard]] bool next(std::string_view& line) override;
  [[nodiscard]] SourcePosition position() const override {
    return {LinesOfText::position().offset, fence_.in_fence()};
  }
  void seek(SourcePosition position) override {
    LinesOfText::seek(position);
    fence_.set_in_fence(position.in_fence);
  }

 private:
  // The buffer simplified lines are made in, kept from line to line.
  std::unique_ptr<char[]> line_;
  std::size_t line_room_ = 0;
  SimplifiedFence fence_;
};

}  // namespace velmark
