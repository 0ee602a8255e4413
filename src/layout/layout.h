// Text layout: a parsed document becomes the measured output lines for one width.
//
// The steps run in a fixed order: convert the lines, fit the tables, justify the
// code blocks, wrap the long lines. Lines are moved from the document, never copied,
// and each is measured once when converted.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "layout/laid_out.h"
#include "markdown/document.h"

namespace velmark {

// Lays `document` out to `render_width` columns. The result keeps a reference to
// `style_set` and views into the text the document was parsed from.
[[nodiscard]] LaidOutText lay_out_text(const StyleSet& style_set, MdText document, std::size_t render_width);

// Finds the render width afresh, parses `text` and lays it out.
[[nodiscard]] LaidOutText lay_out_for_terminal(const StyleSet& style_set, std::string_view text);

// The steps of lay_out_text, public so that each can be tested alone.

// One laid-out line per document line, spans moved over and measured.
[[nodiscard]] std::vector<LaidOutLine> convert_lines(MdText document);

// Gives every line of a run of consecutive Code lines the run's widest visible
// width, left-aligned, so that a code block is drawn as one rectangle. Where lines
// are wrapped (`render_width` of 3 or more) that width is at most `render_width`.
void justify_code_blocks(std::vector<LaidOutLine>& lines, std::size_t render_width);

// Replaces every Normal line wider than `render_width` by its wrapped pieces. Does
// nothing below the wrapping minimum of 3 columns.
void wrap_long_lines(std::vector<LaidOutLine>& lines, std::size_t render_width);

}  // namespace velmark
