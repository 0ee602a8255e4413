// A Markdown text read as it is (no README simplification), laid out at a width
// chosen by the test and written with the program's styles into one string: the
// program's layout and line writer without the width query.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "layout/stream_layout.h"
#include "markdown/source_lines.h"
#include "output/writer.h"
#include "style/style.h"

namespace velmark::testing {

inline std::string written_at(std::string_view text, std::size_t width) {
  const StyleSet style_set = program_style_set();
  std::string out;
  StringSink sink(out);
  LineWriter writer(style_set, width, sink);
  TextLines source(text);
  (void)lay_out_lines(source, width, writer);
  writer.flush();
  return out;
}

}  // namespace velmark::testing
