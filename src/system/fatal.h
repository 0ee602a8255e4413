// Fatal failure reports: the one way a failing system step is reported.
//
// A report is written whole to standard error under a process-wide lock:
//
//   thread 'velmark-worker' failed at src/main/pipeline.cpp:41:30:
//   Error writing file!: Os { code: 28, kind: StorageFull, message: "No space left on device" }
//   README: lists/awesome-cooking/README.md
//   note: set VELMARK_BACKTRACE=1 in the environment to show a backtrace
//
// A report about one README names it on the line after the message; a report about
// another path names that one («Path: lists/locked»). Paths are shown escaped (see
// text/printable.h). The note line appears only in the first report of the process. With
// VELMARK_BACKTRACE set to anything but "0", every report ends with a backtrace of
// the failing thread instead.
//
// After reporting, fail() throws FatalFailure, which unwinds the failing unit: a
// conversion task (the pool turns it into a failed outcome) or the main thread's run
// (which shuts the pool down and exits with status 101).
#pragma once

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "system/error.h"
#include "system/source_location.h"

namespace velmark {

inline constexpr std::string_view BACKTRACE_VARIABLE = "VELMARK_BACKTRACE";
inline constexpr std::string_view UNEXPECTED_ERROR_MESSAGE = "unexpected error result";
inline constexpr std::string_view MISSING_VALUE_MESSAGE = "expected a value, found none";

// Thrown once the report has been written; carries nothing, since the report
// already says everything.
class FatalFailure : public std::exception {
 public:
  const char* what() const noexcept override { return "fatal failure (already reported)"; }
};

// The name the calling thread has in reports. "main" unless the thread set another.
[[nodiscard]] std::string_view thread_report_name();
// `name` must outlive the thread (a literal, in practice).
void set_thread_report_name(std::string_view name);

// The line after a report's message that says what it is about.
inline constexpr std::string_view README_LABEL = "README: ";
inline constexpr std::string_view PATH_LABEL = "Path: ";

struct ReportSubject {
  std::string_view label;  // README_LABEL or PATH_LABEL
  std::string_view path;   // as the walk formed it; escaped when written
};

// While it lives, every report of the calling thread is about this README (unless
// the report names another subject). `path` must outlive it.
class ReportsAboutReadme {
 public:
  explicit ReportsAboutReadme(std::string_view path);
  ReportsAboutReadme(const ReportsAboutReadme&) = delete;
  ReportsAboutReadme& operator=(const ReportsAboutReadme&) = delete;
  ~ReportsAboutReadme();

 private:
  std::optional<std::string_view> previous_;
};

// The first line of a report, e.g. «thread 'main' failed at src/main/batch.cpp:57:13:».
[[nodiscard]] std::string report_heading(std::string_view thread, const SourceLocation& where);

// Loads what a report needs beyond memory it has already (the unwinder that
// backtraces use). Call once at start-up; reports work without it, but may then
// fail to show a backtrace when memory has run out.
void prepare_reports();

// The error shown when memory ran out: «unexpected error result: » and this.
inline constexpr std::string_view OUT_OF_MEMORY_ERROR =
    "Error { kind: OutOfMemory, message: \"memory allocation failed\" }";

// Writing a report allocates nothing: it is composed in a fixed buffer under the
// report lock, so it can be written when memory has run out.
//
// Writes one report «context: detail» (just «context» when `detail` is empty) for
// the calling thread without unwinding. Without a `subject`, the report names the
// thread's README, if it has one.
void report_fatal(std::string_view context, std::string_view detail, const SourceLocation& where,
                  std::optional<ReportSubject> subject = std::nullopt);

// Writes the report for memory that ran out.
void report_out_of_memory(const SourceLocation& where, std::optional<ReportSubject> subject = std::nullopt);

// Writes one report for the calling thread without unwinding. Without a
// `subject`, the report names the thread's README, if it has one.
void report_fatal(std::string_view message, const SourceLocation& where,
                  std::optional<ReportSubject> subject = std::nullopt);

// Writes one report for the calling thread and throws FatalFailure.
// The must() overloads below are the usual way in: each failing step calls one.
[[noreturn]] void fail(std::string_view message, const SourceLocation& where,
                       std::optional<ReportSubject> subject = std::nullopt);
[[noreturn]] void fail(std::string_view context, std::string_view detail, const SourceLocation& where,
                       std::optional<ReportSubject> subject = std::nullopt);

// The value of `result`, or a report «context: error» and FatalFailure.
template <class T>
T must(Result<T> result, std::string_view context, const SourceLocation& where = SourceLocation::current()) {
  if (!result.ok()) fail(context, result.error().debug, where);
  return std::move(result.value());
}

// The value of `result`, or a report with the standard message for an error result.
template <class T>
T must(Result<T> result, const SourceLocation& where = SourceLocation::current()) {
  return must(std::move(result), UNEXPECTED_ERROR_MESSAGE, where);
}

// The value held by `value`, or a report with the standard message for a missing value.
template <class T>
T must(std::optional<T> value, const SourceLocation& where = SourceLocation::current()) {
  if (!value) fail(MISSING_VALUE_MESSAGE, where);
  return std::move(*value);
}

}  // namespace velmark
