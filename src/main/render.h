// The render step: Markdown text in, the terminal-styled document out, by way of the
// public library at the width the program finds for the terminal.
//
// render_for_terminal is the streaming road the conversions take: the text is read
// a line at a time (simplified on the way, if asked), laid out, and written through
// a fixed buffer into a sink. render and render_within_limit give the same bytes
// as one string. Every call takes well-formed UTF-8 text, as read_text_file gives it
// (see file_system.h): the reading refuses any other.
#pragma once

#include <string>
#include <string_view>

#include "output/writer.h"
#include "system/error.h"

namespace velmark {

// Whether a text is simplified before it is parsed: its HTML-like tags removed and
// its brackets rewritten (see simplify.h), as a README is.
enum class Simplification { None, TagsAndBrackets };

// Renders `text` at the current render width into `sink`: every laid-out line
// followed by one line feed. A document whose added columns (fills, prefixes,
// borders, rules) would pass the library's limit fails with FileTooLarge; the bytes
// already written are then to be dropped. Without the descriptors to start "tput",
// or with its run killed because the process is being ended, the width would be the
// fallback instead of the terminal's, so the document fails with that error rather
// than come out different. Memory running out throws std::bad_alloc, as it does
// everywhere else in a conversion.
[[nodiscard]] Status render_for_terminal(std::string_view text, Simplification simplification,
                                         ByteSink& sink);

// Simplified Markdown text laid out at the current terminal width, as one string.
// For documents within the limit; never fails.
[[nodiscard]] std::string render(std::string_view text);

// render, except that a failure is returned instead.
[[nodiscard]] Result<std::string> render_within_limit(std::string_view text);

}  // namespace velmark
