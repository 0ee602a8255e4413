// The place in this program's source where a failing step was called, for fatal
// failure reports.
//
// Every report opens with it, as in «thread 'velmark-worker' failed at
// src/main/pipeline.cpp:39:32:»: the line and column of the call that failed.
// must() takes it as a defaulted argument and callers of fail() pass their own, so
// it is always the caller's, never a helper's. That head line is kept in this form
// because it is the report format the program has always had, which scripts that
// collect reports match, and because it says which step failed without a backtrace.
// After it, a failure on the main thread ends the run with status 101; one in a
// task ends only that task.
// File names come out relative to the project root (the build maps the source
// directory prefix away), so a report has the same bytes whichever directory the
// program was built in.
//
// std::source_location where the standard library provides it; otherwise a small
// stand-in built on the compiler builtins, which some compilers offer before their
// library has the header.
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
