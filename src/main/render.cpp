#include "main/render.h"

#include "layout/layout.h"
#include "output/style.h"
#include "output/writer.h"

namespace velmark {

std::string render(std::string_view text) {
  const StyleSet style_set = program_style_set();
  std::string out;
  {
    // The laid-out text views into `text` and points at `style_set`; it goes first.
    const LaidOutText laid_out = lay_out_for_terminal(style_set, text);
    write_laid_out_text(laid_out, out);
  }
  return out;
}

}  // namespace velmark
