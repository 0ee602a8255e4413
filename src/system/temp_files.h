// Temporary files that must not outlive an interrupted run.
//
// An output may pass through a named temporary file before it is renamed into
// place. Its writer holds a lock on it, so that a run killed outright (SIGKILL,
// which no handler sees) leaves a file that the next run into the directory can
// tell from a live writer's and sweep. When the run is ended by one of
// CLEANUP_SIGNALS (Ctrl-C, a service stop, a closed terminal, a timer, a CPU
// limit, ...) while such a file exists, the signal handler removes it and then lets
// the signal end the process as it would have without the handler, so a shell
// still sees 130 for Ctrl-C.
#pragma once

#include <csignal>
#include <cstddef>
#include <string>
#include <string_view>

namespace velmark {

// The random part of every temporary name: six characters of this alphabet.
inline constexpr std::string_view TEMP_NAME_ALPHABET =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
inline constexpr std::size_t TEMP_SUFFIX_LENGTH = 6;

// TEMP_SUFFIX_LENGTH characters of TEMP_NAME_ALPHABET, at random.
[[nodiscard]] std::string random_temp_suffix();

// The name an output's temporary file gets beside it: «.STEM.tmp-» and a random
// suffix.
[[nodiscard]] std::string temp_file_name(std::string_view stem);

// Whether `name` has the form temp_file_name gives, with a stem of at least one
// byte.
[[nodiscard]] bool is_temp_file_name(std::string_view name);

// The name of a probe file that lives for an instant in a directory, to learn how
// the directory compares names: «.velmark-probe-» and a random suffix.
[[nodiscard]] std::string probe_file_name();

// Takes the writer's lock on the temporary file `fd` just created as `path`, and
// checks that `path` still names it: a sweep (below) may have removed the name
// between its creation and the lock. Returns 0 when the file is the writer's;
// EEXIST when the name is gone or is another file's, so that the writer starts
// again with a new name; another errno value when the lock cannot be taken. The
// lock lasts as long as the file is open, and the kernel drops it when the writer
// dies, SIGKILL included.
[[nodiscard]] int lock_as_writer(int fd, const std::string& path);

// Removes from the directory `dir` every temporary file left by a writer that is
// gone: each regular file whose name is_temp_file_name, or has the form of
// probe_file_name, and whose writer's lock can be taken at once. A live writer's
// file, in this run or another, stays. Every failure is passed over; what cannot
// be removed now is left to a later run.
void sweep_abandoned_temp_files(const std::string& dir);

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
