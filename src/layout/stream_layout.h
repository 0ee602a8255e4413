// Text layout: the document read from a source becomes the measured output lines
// for one width, made and handed on one at a time.
//
// A line that stands alone (paragraph, header, list item, quote, horizontal rule)
// is laid out, wrapped and passed on at once. A block that needs all its lines, a
// table for its column widths or a run of code lines for its width, is parsed once
// and measured, its parsed lines held, and then laid out. Of a block too large to
// hold, the lines past the hold limit are read again from the source. Nothing is
// held for a whole document.
#pragma once

#include <cstddef>

#include "layout/laid_out.h"
#include "markdown/source_lines.h"

namespace velmark {

// Where the output lines go.
class LaidOutLineSink {
 public:
  virtual ~LaidOutLineSink() = default;

  // Takes the next output line, whose span texts stay valid only for the call.
  // Giving false stops the layout.
  [[nodiscard]] virtual bool take(const LaidOutLine& line) = 0;

  // Takes `line` `count` times over, as a run of lines of a lone "|" gives one rule
  // again and again: the same as that many calls of take(), which a sink may do
  // more cheaply. Giving false stops the layout.
  [[nodiscard]] virtual bool take_repeated(const LaidOutLine& line, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!take(line)) return false;
    }
    return true;
  }
};

// About the most memory the parsed lines of one block are held in.
inline constexpr std::size_t BLOCK_HOLD_LIMIT = std::size_t{4} << 20;

// Lays out the document read from `source` at `render_width`, handing every output
// line to `sink`. Gives false when the sink stopped it. `hold_limit` is there for
// tests, to read blocks again however small.
bool lay_out_lines(SourceLines& source, std::size_t render_width, LaidOutLineSink& sink,
                   std::size_t hold_limit = BLOCK_HOLD_LIMIT);

}  // namespace velmark
