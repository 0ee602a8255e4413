// The two text simplifications applied to a README before it is rendered.
#pragma once

#include <string>
#include <string_view>

namespace velmark {

// Removes HTML-like tags: in each line (lines end at line feeds; a carriage return is
// an ordinary character) that holds a "<" with a ">" somewhere after it, everything
// from the first "<" to the last ">" of the line, both included. Line feeds always
// stay, so no tag spans two lines. One pass, linear in the text.
[[nodiscard]] std::string remove_html(std::string_view text);

// Turns every "[" into "**" and every "]" into "** " in one left-to-right pass, so
// that «[docs](target)» comes out as «**docs** (target)».
[[nodiscard]] std::string rewrite_brackets(std::string_view text);

}  // namespace velmark
