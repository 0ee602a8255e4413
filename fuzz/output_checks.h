// Checks on rendered output, shared by the fuzz targets. Built without coverage
// instrumentation: they walk every output byte, and the fuzzer learns nothing from
// their branches.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velmark::fuzzing {

// Prints the violated invariant and aborts, so that libFuzzer records the input.
[[noreturn]] void violated(const char* what);

inline void check(bool condition, const char* what) {
  if (!condition) violated(what);
}

// `text` with every SGR sequence (ESC "[", digits and ";", "m") taken out; aborts on
// an ESC that does not open one.
[[nodiscard]] std::string without_sgr(std::string_view text);

// Whether `text` holds a UTF-8 encoded C1 control (the byte pairs C2 80 to C2 9F).
[[nodiscard]] bool has_c1(std::string_view text);

// Whether `text` holds a C0 control other than tab and line feed, or DEL.
[[nodiscard]] bool has_c0_or_del(std::string_view text);

[[nodiscard]] std::size_t count_line_feeds(std::string_view text);

// `text` without the bytes `a` and `b`.
[[nodiscard]] std::string without_bytes(std::string_view text, char a, char b);

}  // namespace velmark::fuzzing
