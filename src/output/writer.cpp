#include "output/writer.h"

namespace velmark {

void write_laid_out_text(const LaidOutText& text, std::string& out) {
  for (std::size_t i = 0; i < text.lines.size(); ++i) out += '\n';
}

}  // namespace velmark
