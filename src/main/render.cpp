#include "main/render.h"

#include <limits>
#include <string>
#include <utility>
#include <variant>

#include "layout/layout.h"
#include "layout/render_width.h"
#include "markdown/parse.h"
#include "output/writer.h"
#include "style/style.h"

namespace velmark {

namespace {

// The columns the writer adds beyond the document's own text.
std::size_t added_columns(const LaidOutText& text) {
  std::size_t total = 0;
  for (const LaidOutLine& line : text.lines) total += added_columns(*text.style_set, line, text.render_width);
  return total;
}

Result<std::string> render_with_fill_limit(std::string_view text, std::size_t max_fill) {
  const StyleSet style_set = program_style_set();
  std::string out;
  {
    // The laid-out text views into `text` and points at `style_set`; it goes first.
    // Without the descriptors to start "tput", or with its run killed because the
    // process is being ended, the width would be the fallback instead of the
    // terminal's; the document fails rather than come out different.
    const RenderWidthResult width = query_render_width();
    if (width.query_error != 0) return os_error(width.query_error);
    const LaidOutText laid_out = lay_out_text(style_set, parse_markdown(text), width.columns);
    if (const std::size_t fill = added_columns(laid_out); fill > max_fill) {
      return custom_error("FileTooLarge", "the rendered document would hold " + std::to_string(fill) +
                                              " columns of fill, more than " + std::to_string(max_fill));
    }
    write_laid_out_text(laid_out, out);
  }
  return out;
}

}  // namespace

std::string render(std::string_view text) {
  return std::move(render_with_fill_limit(text, std::numeric_limits<std::size_t>::max()).value());
}

Result<std::string> render_within_limit(std::string_view text) {
  return render_with_fill_limit(text, MAX_FILL_COLUMNS);
}

}  // namespace velmark
