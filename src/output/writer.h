// The line writer: a LaidOutText becomes the text of an output file, every line as
// styled pieces followed by a line feed.
//
// Layout has settled where text goes and how wide it is; the writer only adds the
// fills that justification and alignment ask for, the list and quote prefixes, the
// table borders and the rules. Every fill and every run of rule glyphs is one
// piece; only list indentation is written one piece per space. Writing appends to
// the string and cannot fail.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "layout/laid_out.h"
#include "output/escape.h"
#include "style/style.h"

namespace velmark {

// Appends every line of `text` to `out`, each followed by "\n".
void write_laid_out_text(const LaidOutText& text, std::string& out);

void write_laid_out_line(const StyleSet& style_set, std::string& out, const LaidOutLine& line,
                         std::size_t render_width);

// A Normal line passes the text's render width, which may add an outer left fill by
// the line style's alignment; a table cell passes none and is filled only by its
// justification.
void write_span_line(const StyleSet& style_set, std::string& out, const LaidOutSpanLine& span_line,
                     std::optional<std::size_t> render_width);

// The columns `line` is written with beyond the document's own text: fills,
// list and quote prefixes, table borders and rule runs, horizontal rules.
[[nodiscard]] std::size_t added_columns(const StyleSet& style_set, const LaidOutLine& line,
                                        std::size_t render_width);

// The line style a span line of `kind` starts from; headers of level 9 or more
// (and 0) fall back to the paragraph style.
[[nodiscard]] const LineStyle& line_style(const StyleSet& style_set, LineKind kind);

// The style one span is written in: `ellipsis` alone for a span that is exactly
// "…", else the line style overlaid with italic, strikeout, bold and inline_code,
// in that order, for the flags the span has.
[[nodiscard]] TextStyle span_style(const StyleSet& style_set, const LineStyle& line_style, const Span& span);

// The glyph repeated `n` times, in the glyph's style.
[[nodiscard]] RepeatedPiece repeat_glyph(const StyledGlyph& styled_glyph, std::size_t n);

}  // namespace velmark
