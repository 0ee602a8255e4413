// The render stage behind the public calls: a Markdown text read a line at a time
// (simplified on the way, if asked), laid out line by line and written through one
// fixed buffer into a sink. No whole copy of the text and no whole output is made.
#pragma once

#include <cstddef>
#include <string_view>

#include "output/writer.h"
#include "velmark/velmark.h"

namespace velmark {

// The most columns the writer may add to one document beyond its own text: fills,
// prefixes, table borders and rules, horizontal rules. Each of those can grow with
// the render width for a few bytes of text (a «---» line is a whole row of glyphs at
// 65,535 columns), so a small document could otherwise fill gigabytes.
inline constexpr std::size_t FILL_LIMIT_COLUMNS = std::size_t{256} << 20;

// Renders `text`, which must be well-formed UTF-8, at `render_width` into `sink`:
// every laid-out line followed by one line feed. When the added columns pass `max_added_columns`, nothing
// more is written and the result is FileTooLarge; the bytes already written are then to be dropped.
// SinkStopped when the sink set `stopped`: no more lines are laid out then.
[[nodiscard]] RenderError render_document(std::string_view text, std::size_t render_width, bool simplify,
                                          ByteSink& sink, std::size_t max_added_columns = FILL_LIMIT_COLUMNS);

}  // namespace velmark
