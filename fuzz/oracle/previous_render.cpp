// The whole conversion as an earlier commit made it, through that commit's public
// library call. Compiled against that commit's sources with its namespace renamed
// (see run.sh), so that both builds live in one program.
#include <string>
#include <string_view>

#include "velmark/velmark.h"

namespace velmark {

std::string previous_render(std::string_view readme, std::size_t width) {
  return render_to_string(readme, {.width = static_cast<std::uint16_t>(width), .simplify_readme = true}).text;
}

}  // namespace velmark
