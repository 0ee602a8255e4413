// The whole conversion as an earlier commit made it. Compiled against that commit's
// sources with its namespace renamed (see run.sh), so that both builds live in one
// program.
#include <string>
#include <string_view>

#include "layout/layout.h"
#include "markdown/simplify.h"
#include "markdown/parse.h"
#include "style/style.h"
#include "output/writer.h"

namespace velmark {

std::string previous_render(std::string_view readme, std::size_t width) {
  const std::string simplified = rewrite_brackets(remove_html(readme));
  const StyleSet style_set = program_style_set();
  std::string out;
  write_laid_out_text(lay_out_text(style_set, parse_markdown(simplified), width), out);
  return out;
}

}  // namespace velmark
