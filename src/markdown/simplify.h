// The two text simplifications applied to a README before it is rendered.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "markdown/source_lines.h"

namespace velmark {

// Removes HTML-like tags: in each line (lines end at line feeds; a carriage return is
// an ordinary character) that holds a "<" with a ">" somewhere after it, everything
// from the first "<" to the last ">" of the line, both included. Line feeds always
// stay, so no tag spans two lines. One pass, linear in the text.
[[nodiscard]] std::string remove_html(std::string_view text);

// Turns every "[" into "**" and every "]" into "** " in one left-to-right pass, so
// that «[docs](target)» comes out as «**docs** (target)».
[[nodiscard]] std::string rewrite_brackets(std::string_view text);

// Appends one line (no line feed in it) to `out` with both simplifications: its
// tag removed as remove_html does, then its brackets rewritten.
void append_simplified_line(std::string& out, std::string_view line);

// The lines of a README as the renderer reads them: both simplifications applied a
// line at a time, which gives the lines of rewrite_brackets(remove_html(text))
// without either copy of the whole text. A line that needs no change is a view into
// the README; one that does is made in a buffer reused from line to line.
class SimplifiedLines final : public LinesOfText {
 public:
  using LinesOfText::LinesOfText;
  [[nodiscard]] bool next(std::string_view& line) override;

 private:
  std::string line_;
};

}  // namespace velmark
