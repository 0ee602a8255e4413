// The render stage behind the public calls: a Markdown text laid out at a given
// width and written with the program's styles, whole or in pieces.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "velmark/velmark.h"

namespace velmark {

// The most blank columns the fills of one document may add. Everything else an
// output holds grows with the text times the width, but the pieces of a wrapped code
// line are each filled to the width of their whole block, so a single very long code
// line would fill an output with the square of its length (a 1 MB line, gigabytes).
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
