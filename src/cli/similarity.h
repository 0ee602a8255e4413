// Jaro similarity of two texts, used to suggest a known option for a mistyped one.
#pragma once

#include <string_view>

namespace velmark {

// 1.0 for equal texts, 0.0 when no character matches (or either text is empty).
// Texts are compared character by character after UTF-8 decoding; an invalid
// byte counts as U+FFFD.
double jaro_similarity(std::string_view a, std::string_view b);

}  // namespace velmark
