// The render step: Markdown text in, the terminal-styled document out.
//
// render_to_sink is the streaming road the conversions take: the text is read a
// line at a time (simplified on the way, if asked), laid out, and written through
// a fixed buffer into a sink. render and render_within_limit give the same bytes
// as one string.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>

#include "output/writer.h"
#include "system/error.h"

namespace velmark {

// The most columns the writer may add to one document beyond its own text: fills,
// prefixes, table borders and rules, horizontal rules. Each of those can grow with
// the render width for a few bytes of text (a «---» line is a whole row of glyphs
// at 65,535 columns), so a small document could otherwise fill gigabytes.
inline constexpr std::size_t MAX_FILL_COLUMNS = std::size_t{256} << 20;

// Whether a text is simplified before it is parsed: its HTML-like tags removed and
// its brackets rewritten (see simplify.h), as a README is.
enum class Simplification { None, TagsAndBrackets };

// Renders `text` at `render_width` into `sink`: every laid-out line followed by one
// line feed. When the added columns pass `max_added_columns`, nothing more is
// written and the result is a FileTooLarge error; the bytes already written are
// then to be dropped.
[[nodiscard]] Status render_to_sink(std::string_view text, std::size_t render_width, Simplification simplification,
                                     ByteSink& sink,
                                     std::size_t max_added_columns = std::numeric_limits<std::size_t>::max());

// render_to_sink at the current render width. Without the descriptors to start
// "tput", or with its run killed because the process is being ended, the width
// would be the fallback instead of the terminal's, so the document fails with that
// error rather than come out different.
[[nodiscard]] Status render_for_terminal(std::string_view text, Simplification simplification, ByteSink& sink,
                                         std::size_t max_added_columns = MAX_FILL_COLUMNS);

// Simplified Markdown text laid out at the current terminal width, as one string.
// Never fails.
[[nodiscard]] std::string render(std::string_view text);

// render, except that a document whose added columns would pass MAX_FILL_COLUMNS
// fails with an error.
[[nodiscard]] Result<std::string> render_within_limit(std::string_view text);

}  // namespace velmark
