#include "api/render_document.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

#include "layout/layout.h"
#include "markdown/parse.h"
#include "output/writer.h"
#include "style/style.h"

namespace velmark {

namespace {

// Output is handed on once this much of it is ready, in whole lines.
constexpr std::size_t PIECE_BYTES = std::size_t{64} << 10;
// Lines written with one encoding of the styles.
constexpr std::size_t LINES_PER_BLOCK = 256;

// The columns the writer adds beyond the document's own text.
std::size_t added_columns(const LaidOutText& text) {
  std::size_t total = 0;
  for (const LaidOutLine& line : text.lines) total += added_columns(*text.style_set, line, text.render_width);
  return total;
}

}  // namespace

RenderError render_document(std::string_view text, std::size_t width, std::string& out) {
  const StyleSet style_set = program_style_set();
  // The laid-out text views into `text` and points at `style_set`; it goes first.
  const LaidOutText laid_out = lay_out_text(style_set, parse_markdown(text), width);
  if (added_columns(laid_out) > FILL_LIMIT_COLUMNS) return RenderError::FileTooLarge;
  write_laid_out_text(laid_out, out);
  return RenderError::None;
}

RenderError render_document(std::string_view text, std::size_t width, const EmitBytes& emit) {
  const StyleSet style_set = program_style_set();
  LaidOutText laid_out = lay_out_text(style_set, parse_markdown(text), width);
  if (added_columns(laid_out) > FILL_LIMIT_COLUMNS) return RenderError::FileTooLarge;

  LaidOutText block{laid_out.style_set, {}, laid_out.render_width};
  std::string piece;
  for (auto next = laid_out.lines.begin(); next != laid_out.lines.end();) {
    const auto end = next + std::min<std::ptrdiff_t>(LINES_PER_BLOCK, std::distance(next, laid_out.lines.end()));
    block.lines.assign(std::make_move_iterator(next), std::make_move_iterator(end));
    next = end;
    write_laid_out_text(block, piece);
    if (piece.size() >= PIECE_BYTES || next == laid_out.lines.end()) {
      if (!piece.empty() && !emit(piece)) return RenderError::SinkStopped;
      piece.clear();
    }
  }
  return RenderError::None;
}

}  // namespace velmark
