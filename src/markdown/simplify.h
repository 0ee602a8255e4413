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

// The first look the simplifier takes at the line at `start` of `text`: where it
// ends and, for a line shorter than a block, its first "<" or bracket, from the one
// look at that block (a table row often needs no other).
struct LineLook {
  std::size_t end = 0;  // the line feed's position, or the text's end
  // The line's first "<" or bracket (its length when it holds none), or npos when
  // the look did not reach that far and it is still to be looked for.
  std::size_t first = std::string_view::npos;
};

// The block at the line's start, when it lies within the text, is looked at once for
// the line feed and for a "<" or bracket before it: a line shorter than a block, as a
// table row often is, needs no other look.
[[nodiscard]] LineLook look_at_line(std::string_view text, std::size_t start);

// Simplifies a text line by line, each line as it is cut off the text: both
// rewrites outside fenced code, the line as written inside, following the fences
// from line to line. A line that needs no change, or only loses a tag at one of its
// ends, comes back as a view into the text; one that is rewritten is made in a
// buffer kept from line to line.
class LineSimplifier {
 public:
  struct Line {
    std::string_view text;  // valid until the next call, or as long as the text
    std::size_t next = 0;   // where the line after it starts
    bool ended_by_line_feed = false;
  };

  // The line of `text` that starts at `start` (< text.size()), simplified, given the
  // first look at it. Always inlined into the readers in simplify.cpp, its only
  // callers, which call it once a line.
  [[nodiscard, gnu::always_inline]] inline Line next(std::string_view text, std::size_t start, LineLook look);

  // Whether the next line is inside a fenced block, and so kept as written.
  [[nodiscard]] bool in_fence() const { return in_fence_; }
  void set_in_fence(bool in_fence) { in_fence_ = in_fence; }

 private:
  // `line` with both rewrites made, given the position of its first "<", "[" or "]";
  // the text is readable up to `readable_end`.
  std::string_view rewritten(std::string_view line, std::size_t first, const char* readable_end);
  // The buffer for a rewritten line of `line_size` bytes.
  char* buffer_for(std::size_t line_size);

  std::unique_ptr<char[]> buffer_;
  std::size_t room_ = 0;
  bool in_fence_ = false;
};

// The whole text simplified, its line feeds kept.
[[nodiscard]] std::string simplified_text(std::string_view text);

// The lines of a README as the renderer reads them: the lines of
// simplified_text(text) without that copy of the whole text. A position holds the
// fence state, so a block read again comes out the same.
class SimplifiedLines final : public LinesOfText {
 public:
  using LinesOfText::LinesOfText;
  [[nodiscard]] bool next(std::string_view& line) override;
  [[nodiscard]] SourcePosition position() const override {
    return {LinesOfText::position().offset, simplifier_.in_fence()};
  }
  void seek(SourcePosition position) override {
    LinesOfText::seek(position);
    simplifier_.set_in_fence(position.in_fence);
  }

 private:
  LineSimplifier simplifier_;
};

}  // namespace velmark
