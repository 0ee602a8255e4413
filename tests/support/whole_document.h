// The whole-document road at a width chosen by the test: the text parsed into an
// MdText, laid out whole and written into one string with the program's styles.
// Tests hold the streaming render and the terminal's width against it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "layout/layout.h"
#include "markdown/parse.h"
#include "output/writer.h"
#include "style/style.h"

namespace velmark::testing {

inline std::string render_whole_document(std::string_view text, std::size_t width) {
  const StyleSet style_set = program_style_set();
  std::string out;
  write_laid_out_text(lay_out_text(style_set, parse_markdown(text), width), out);
  return out;
}

}  // namespace velmark::testing
