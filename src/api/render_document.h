// The render stage behind the public calls: a Markdown text laid out at a given
// width and written with the program's styles, whole or in pieces.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "velmark/velmark.h"

namespace velmark {

// The most columns the writer may add to one document beyond its own text: fills,
// prefixes, table borders and rules, horizontal rules. Each of those can grow with
// the render width for a few bytes of text (a «---» line is a whole row of glyphs at
// 65,535 columns), so a small document could otherwise fill gigabytes.
inline constexpr std::size_t FILL_LIMIT_COLUMNS = std::size_t{256} << 20;

// Appends the rendering of `text` to `out`; FileTooLarge, with nothing appended, past
// the fill limit.
[[nodiscard]] RenderError render_document(std::string_view text, std::size_t width, std::string& out);

// Gives the rendering of `text` to `emit` in pieces of whole lines, stopping with
// SinkStopped when it returns false; FileTooLarge, with nothing emitted, past the
// fill limit.
using EmitBytes = std::function<bool(std::string_view)>;
[[nodiscard]] RenderError render_document(std::string_view text, std::size_t width, const EmitBytes& emit);

}  // namespace velmark
