// Temporary files that must not outlive an interrupted run.
//
// An output may pass through a named temporary file before it is renamed into
// place. When the run is ended by one of CLEANUP_SIGNALS (Ctrl-C, a service stop, a
// closed terminal, a timer, a CPU limit, ...) while such a file exists, the signal
// handler removes it and then lets the signal end the process as it would have
// without the handler, so a shell still sees 130 for Ctrl-C.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>

namespace velmark {

// The signals whose default action ends the process and that are sent to a run in
// practice (SIGKILL and SIGSTOP cannot be caught; the fault signals mean a bug).
inline constexpr int CLEANUP_SIGNALS[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM,   SIGALRM,
                                          SIGUSR1, SIGUSR2, SIGPROF, SIGVTALRM, SIGXCPU};

// What the handler does first, before its sweep: the run's way of stopping the
// child processes it may have started (the width queries' "tput"). It must be
// async-signal-safe. This library knows nothing of those children, so the run
// hands the action in.
using StopChildren = void (*)() noexcept;

// Catches each of CLEANUP_SIGNALS that the process did not inherit as ignored; the
// handler runs `stop_children` (when given), removes the pending files and ends
// the process by the signal. Call once at start-up, before any other thread exists.
void install_cleanup_handlers(StopChildren stop_children = nullptr);

// Whether the process is being ended by one of CLEANUP_SIGNALS. Failures seen then
// are the handler's doing (a temporary file it removed) and are not reported.
[[nodiscard]] bool process_ending();

// Registers a temporary file's path for the time of one write. Create the file
// only while the registration lives, and call created() right after creating it.
class PendingTempFile {
 public:
  explicit PendingTempFile(const std::string& path);
  PendingTempFile(const PendingTempFile&) = delete;
  PendingTempFile& operator=(const PendingTempFile&) = delete;
  ~PendingTempFile();

  // False when the process is already being ended by a signal: the file must not
  // be created then.
  [[nodiscard]] bool may_create() const { return may_create_; }

  // False when the process is already being ended by a signal; the file has then
  // been removed again and must not be written.
  [[nodiscard]] bool created();

 private:
  void end_creation();

  std::size_t slot_;
  std::string path_;
  bool may_create_ = false;
  bool creating_ = false;
};

}  // namespace velmark
