#include "layout/layout.h"

namespace velmark {

LaidOutText lay_out_text(const StyleSet& style_set, MdText, std::size_t render_width) {
  return {&style_set, {}, render_width};
}

}  // namespace velmark
