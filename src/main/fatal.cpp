#include "main/fatal.h"

#include <execinfo.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <mutex>

#include "main/temp_files.h"
#include "text/printable.h"

namespace velmark {

namespace {

constexpr int MAX_BACKTRACE_FRAMES = 128;

thread_local std::string_view current_thread_name = "main";
thread_local std::optional<std::string_view> current_readme;

// Keeps reports whole and makes "first report of the process" well defined.
std::mutex report_mutex;
bool first_report_written = false;

bool backtrace_enabled() {
  const std::string variable(BACKTRACE_VARIABLE);
  const char* value = std::getenv(variable.c_str());
  return value != nullptr && std::string_view(value) != "0";
}

// Standard error may be closed or full; a report that cannot be written is dropped
// rather than turned into a second failure.
void write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;
    }
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

std::string_view thread_report_name() { return current_thread_name; }

void set_thread_report_name(std::string_view name) { current_thread_name = name; }

ReportsAboutReadme::ReportsAboutReadme(std::string_view path) : previous_(current_readme) {
  current_readme = path;
}

ReportsAboutReadme::~ReportsAboutReadme() { current_readme = previous_; }

std::string report_heading(std::string_view thread, const SourceLocation& where) {
  return "thread '" + std::string(thread) + "' failed at " + where.file_name() + ":" +
         std::to_string(where.line()) + ":" + std::to_string(where.column()) + ":";
}

void report_fatal(std::string_view message, const SourceLocation& where, std::optional<ReportSubject> subject) {
  std::string report = report_heading(current_thread_name, where);
  report += '\n';
  report += message;
  report += '\n';
  if (!subject && current_readme) subject = ReportSubject{README_LABEL, *current_readme};
  if (subject) {
    report += subject->label;
    put_escaped_path(subject->path, [&](std::string_view piece) { report += piece; });
    report += '\n';
  }

  const std::lock_guard lock(report_mutex);
  // A run being ended by a signal fails steps on its way out (its temporary files
  // are removed under it); those failures are not the user's to read.
  if (process_ending()) return;
  const bool with_backtrace = backtrace_enabled();
  if (with_backtrace) {
    report += "stack backtrace:\n";
  } else if (!first_report_written) {
    report += "note: set ";
    report += BACKTRACE_VARIABLE;
    report += "=1 in the environment to show a backtrace\n";
  }
  first_report_written = true;
  // Standard error may be a pipe whose reader is gone (`velmark lists 2>&1 | head -1`);
  // SIGPIPE would then kill the process and every conversion still running with it.
  std::signal(SIGPIPE, SIG_IGN);
  write_all(STDERR_FILENO, report);
  if (with_backtrace) {
    void* frames[MAX_BACKTRACE_FRAMES];
    const int count = ::backtrace(frames, MAX_BACKTRACE_FRAMES);
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
  }
}

void fail(std::string_view message, const SourceLocation& where, std::optional<ReportSubject> subject) {
  report_fatal(message, where, subject);
  throw FatalFailure();
}

}  // namespace velmark
