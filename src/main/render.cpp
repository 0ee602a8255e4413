#include "main/render.h"

namespace velmark {

std::string render(std::string_view text) { return std::string(text); }

}  // namespace velmark
