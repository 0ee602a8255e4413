#include "system/fatal.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "system/temp_files.h"
#include "system/whole_write.h"
#include "text/printable.h"

namespace velmark {

namespace {

constexpr int MAX_BACKTRACE_FRAMES = 128;
// The name of BACKTRACE_VARIABLE as a C string, for getenv without building one.
constexpr char BACKTRACE_VARIABLE_NAME[] = "VELMARK_BACKTRACE";
static_assert(std::string_view(BACKTRACE_VARIABLE_NAME) == BACKTRACE_VARIABLE);

thread_local std::string_view current_thread_name = "main";
thread_local std::optional<std::string_view> current_readme;

// Keeps reports whole and makes "first report of the process" well defined.
std::mutex report_mutex;
bool first_report_written = false;

bool backtrace_enabled() {
  const char* value = std::getenv(BACKTRACE_VARIABLE_NAME);
  return value != nullptr && std::string_view(value) != "0";
}

// Composes a report without allocating, so that a report about memory running out
// can still be written: pieces are gathered in one fixed buffer, used only under
// `report_mutex`, and written to standard error whenever it fills and at the end.
class ReportWriter {
 public:
  ReportWriter& operator<<(std::string_view piece) {
    while (!piece.empty()) {
      if (used_ == sizeof buffer_) flush();
      const std::size_t count = std::min(piece.size(), sizeof buffer_ - used_);
      std::memcpy(buffer_ + used_, piece.data(), count);
      used_ += count;
      piece.remove_prefix(count);
    }
    return *this;
  }

  // An address or an offset, as «0x» and lower-case hex digits.
  ReportWriter& hex(std::uintptr_t number) {
    char digits[2 * sizeof number];
    std::size_t count = 0;
    do {
      digits[sizeof digits - ++count] = "0123456789abcdef"[number % 16];
      number /= 16;
    } while (number != 0);
    return *this << "0x" << std::string_view(digits + sizeof digits - count, count);
  }

  ReportWriter& operator<<(std::uint_least32_t number) {
    char digits[10];
    std::size_t count = 0;
    do {
      digits[sizeof digits - ++count] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number != 0);
    return *this << std::string_view(digits + sizeof digits - count, count);
  }

  // Standard error may be closed or full; a report that cannot be written is
  // dropped rather than turned into a second failure.
  void flush() {
    static_cast<void>(write_whole(STDERR_FILENO, std::string_view(buffer_, used_)));
    used_ = 0;
  }

 private:
  static char buffer_[4096];
  std::size_t used_ = 0;
};

char ReportWriter::buffer_[4096];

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

void prepare_reports() {
  // The first backtrace() loads the unwinder (a shared library: allocation and file
  // access), which a report made when memory or descriptors have run out could not.
  void* frames[2];
  static_cast<void>(::backtrace(frames, 2));
}

void report_fatal(std::string_view context, std::string_view detail, const SourceLocation& where,
                  std::optional<ReportSubject> subject) {
  if (!subject && current_readme) subject = ReportSubject{README_LABEL, *current_readme};

  const std::lock_guard lock(report_mutex);
  // A run being ended by a signal fails steps on its way out (its temporary files
  // are removed under it); those failures are not the user's to read.
  if (process_ending()) return;
  // Standard error may be a pipe whose reader is gone (`velmark lists 2>&1 | head -1`);
  // SIGPIPE would then kill the process and every conversion still running with it.
  std::signal(SIGPIPE, SIG_IGN);
  ReportWriter report;
  report << "thread '" << current_thread_name << "' failed at " << where.file_name() << ":" << where.line()
         << ":" << where.column() << ":\n";
  report << context;
  if (!detail.empty()) report << ": " << detail;
  report << "\n";
  if (subject) {
    report << subject->label;
    put_escaped_path(subject->path, [&](std::string_view piece) { report << piece; });
    report << "\n";
  }
  const bool with_backtrace = backtrace_enabled();
  if (with_backtrace) {
    report << "stack backtrace:\n";
  } else if (!first_report_written) {
    report << "note: set " << BACKTRACE_VARIABLE << "=1 in the environment to show a backtrace\n";
  }
  first_report_written = true;
  if (with_backtrace) {
    // Written through the report's own buffer rather than backtrace_symbols_fd,
    // which drops what a non-blocking standard error does not take at once: one
    // line per frame, «FILE(SYMBOL+0xOFFSET) [0xADDRESS]», the symbol left out
    // where the program exports none.
    void* frames[MAX_BACKTRACE_FRAMES];
    const int count = ::backtrace(frames, MAX_BACKTRACE_FRAMES);
    for (int i = 0; i < count; ++i) {
      const auto address = reinterpret_cast<std::uintptr_t>(frames[i]);
      Dl_info info{};
      if (::dladdr(frames[i], &info) != 0 && info.dli_fname != nullptr) {
        const void* base = info.dli_sname != nullptr ? info.dli_saddr : info.dli_fbase;
        report << info.dli_fname << "(" << (info.dli_sname != nullptr ? info.dli_sname : "");
        report << "+";
        report.hex(address - reinterpret_cast<std::uintptr_t>(base)) << ") ";
      }
      report << "[";
      report.hex(address) << "]\n";
    }
  }
  report.flush();
}

void report_fatal(std::string_view message, const SourceLocation& where,
                  std::optional<ReportSubject> subject) {
  report_fatal(message, {}, where, subject);
}

void report_out_of_memory(const SourceLocation& where, std::optional<ReportSubject> subject) {
  report_fatal(UNEXPECTED_ERROR_MESSAGE, OUT_OF_MEMORY_ERROR, where, subject);
}

void fail(std::string_view context, std::string_view detail, const SourceLocation& where,
          std::optional<ReportSubject> subject) {
  report_fatal(context, detail, where, subject);
  throw FatalFailure();
}

void fail(std::string_view message, const SourceLocation& where, std::optional<ReportSubject> subject) {
  report_fatal(message, where, subject);
  throw FatalFailure();
}

}  // namespace velmark
