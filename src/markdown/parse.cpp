#include "markdown/parse.h"

namespace velmark {

MdText parse_markdown(std::string_view) { return {}; }

}  // namespace velmark
