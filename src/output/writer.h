// The line writer: a LaidOutText becomes the text of an output file, every line as
// styled pieces followed by a line feed.
#pragma once

#include <string>

#include "layout/laid_out.h"

namespace velmark {

// Appends every line of `text` to `out`, each followed by "\n".
void write_laid_out_text(const LaidOutText& text, std::string& out);

}  // namespace velmark
