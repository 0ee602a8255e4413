// Text layout: a parsed document becomes the measured output lines for one width.
//
// The steps run in a fixed order: convert the lines, fit the tables, justify the
// code blocks, wrap the long lines.
#pragma once

#include <cstddef>
#include <string_view>

#include "layout/laid_out.h"
#include "markdown/document.h"

namespace velmark {

// Lays `document` out to `render_width` columns. The result keeps a reference to
// `style_set` and views into the text the document was parsed from.
[[nodiscard]] LaidOutText lay_out_text(const StyleSet& style_set, MdText document, std::size_t render_width);

// Finds the render width afresh, parses `text` and lays it out.
[[nodiscard]] LaidOutText lay_out_for_terminal(const StyleSet& style_set, std::string_view text);

}  // namespace velmark
