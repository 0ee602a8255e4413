// Differential fuzzing of the conversion against an earlier build: every input is
// converted by both, at a width taken from its first two bytes, and the outputs
// must be identical. Built by run.sh, not by CMake.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "text/utf8.h"
#include "velmark/velmark.h"

namespace velmark_previous {
std::string previous_render(std::string_view readme, std::size_t width);
}

namespace {

// As in convert_fuzz.cpp: half of the inputs land on the widths 0 to 7.
std::size_t render_width_of(std::uint8_t first, std::uint8_t second) {
  if ((first & 0x80) == 0) return first % 8;
  return ((static_cast<std::size_t>(first & 0x7F) << 8) | second) % 301;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t width = render_width_of(data[0], data[1]);
  const std::string_view readme(reinterpret_cast<const char*>(data) + 2, size - 2);
  // The library takes UTF-8 text only, as the program reads it.
  if (!velmark::is_well_formed_utf8(readme)) return 0;
  const velmark::RenderedText rendered = velmark::render_to_string(
      readme, {.width = static_cast<std::uint16_t>(width), .simplify_readme = true});
  if (!rendered.ok() || rendered.text != velmark_previous::previous_render(readme, width)) {
    std::fprintf(stderr, "the conversion differs from the previous build's at width %zu\n", width);
    std::abort();
  }
  return 0;
}
