// Unicode simple case folding of a name, for comparing names as a file system that
// folds case compares them.
#pragma once

#include <string>
#include <string_view>

namespace velmark {

// Every character of `text` replaced by its simple case folding (Unicode 15.1, one
// code point to one: «Chess» and «CHESS» give «chess», «ΣΑΣ» gives «σασ», U+212A
// KELVIN SIGN gives «k»). Bytes that are not valid UTF-8 stay as they are.
[[nodiscard]] std::string simple_case_fold(std::string_view text);

}  // namespace velmark
