// The place in this program's source where a failing step was called, for fatal
// failure reports.
//
// std::source_location where the standard library provides it; otherwise a small
// stand-in built on the compiler builtins, which some compilers offer before their
// library has the header. File names come out relative to the project root (the
// build maps the source directory prefix away).
#pragma once

#include <version>

#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

#include <cstdint>

namespace velmark {

#if defined(__cpp_lib_source_location)

using SourceLocation = std::source_location;

#else

class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          std::uint_least32_t line = __builtin_LINE(),
                                          std::uint_least32_t column = __builtin_COLUMN()) noexcept {
    SourceLocation where;
    where.file_ = file;
    where.line_ = line;
    where.column_ = column;
    return where;
  }

  constexpr const char* file_name() const noexcept { return file_; }
  constexpr std::uint_least32_t line() const noexcept { return line_; }
  constexpr std::uint_least32_t column() const noexcept { return column_; }

 private:
  const char* file_ = "";
  std::uint_least32_t line_ = 0;
  std::uint_least32_t column_ = 0;
};

#endif

}  // namespace velmark
