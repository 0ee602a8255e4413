#include "system/render_width.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <string>

#include "system/file_descriptor.h"

extern char** environ;

namespace velmark {
namespace {

using Clock = std::chrono::steady_clock;

// ---- Live "tput" process groups, for a signal handler to kill ----------------------

// A slot holds FREE, RESERVED (claimed, its child not started yet), TAKEN (its group
// killed by kill_width_queries) or the id of a live group. One slot per "tput" run
// in progress, so one per worker thread at most; a run that finds none free goes
// unregistered rather than not at all.
constexpr std::size_t GROUP_SLOTS = 1024;
constexpr pid_t FREE = 0;
constexpr pid_t RESERVED = -1;
constexpr pid_t TAKEN = -2;
static_assert(std::atomic<pid_t>::is_always_lock_free, "the signal handler needs lock-free atomics");

std::array<std::atomic<pid_t>, GROUP_SLOTS> live_groups{};
// Set by kill_width_queries: the process is ending, start nothing more.
std::atomic<bool> ending{false};
// Threads between deciding to start a "tput" and registering its group. The
// handler waits for them, so every group it could miss is either registered before
// it looks or never started: a starter counts itself in and then checks `ending`.
std::atomic<int> starting{0};
constexpr int MAX_START_WAITS = 1000;  // of 1 ms each

// Set by the first run that times out; from then on no "tput" is started.
std::atomic<bool> tput_given_up{false};

// A slot in live_groups, claimed for one run.
class GroupSlot {
 public:
  GroupSlot() {
    for (std::atomic<pid_t>& slot : live_groups) {
      pid_t expected = FREE;
      if (slot.compare_exchange_strong(expected, RESERVED)) {
        slot_ = &slot;
        return;
      }
    }
  }
  GroupSlot(const GroupSlot&) = delete;
  GroupSlot& operator=(const GroupSlot&) = delete;
  ~GroupSlot() { (void)release(); }

  void hold(pid_t group) {
    group_ = group;
    if (slot_ != nullptr) slot_->store(group);
  }

  // Takes the group off the registry before the child is reaped, after which its id
  // may be reused. False when kill_width_queries took it first: the process is
  // ending, and the child must be left unreaped so that its id stays unused.
  [[nodiscard]] bool release() {
    if (slot_ == nullptr) return true;
    std::atomic<pid_t>* slot = slot_;
    slot_ = nullptr;
    pid_t expected = group_ > 0 ? group_ : RESERVED;
    return slot->compare_exchange_strong(expected, FREE);
  }

 private:
  std::atomic<pid_t>* slot_ = nullptr;
  pid_t group_ = 0;
};

// ---- Starting and waiting for one run ----------------------------------------------

bool lacks_descriptors(int error) { return error == EMFILE || error == ENFILE; }

// Why a process could not be started that says nothing about "tput" or the
// terminal: the system or the program ran short for a moment.
bool lacks_resources(int error) { return lacks_descriptors(error) || error == EAGAIN || error == ENOMEM; }

// A close-on-exec pipe whose ends avoid descriptors 0 to 2, so that moving them onto
// the child's standard streams cannot clobber one another, even when the program
// itself runs with a standard stream closed. Close-on-exec keeps the ends out of
// the children other worker threads start at the same time. Gives 0 or the error.
int make_pipe(FileDescriptor& read_end, FileDescriptor& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return errno;
  int error = 0;
  for (int& fd : fds) {
    if (fd <= STDERR_FILENO) {
      const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
      if (moved < 0 && error == 0) error = errno;
      ::close(fd);
      fd = moved;
    }
  }
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
  return error;
}

// Adds the digits among `bytes` to `value`, wrapping modulo 65536 and skipping
// everything else.
void accumulate_digits(std::string_view bytes, std::uint16_t& value) {
  for (const char byte : bytes) {
    if (byte >= '0' && byte <= '9') {
      value = static_cast<std::uint16_t>(value * 10 + (byte - '0'));
    }
  }
}

// Milliseconds left until `deadline`, rounded up so that a wait never ends early.
int millis_until(Clock::time_point deadline) {
  const auto left = deadline - Clock::now();
  if (left <= Clock::duration::zero()) return 0;
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

// Reads both pipes to their ends or until `deadline`, polling so that a child
// filling one pipe cannot stall while we wait on the other. Standard output is
// parsed as it arrives; standard error is read only to be thrown away. True when
// both ended in time. The deadline holds whoever keeps a pipe open: a descendant
// of "tput" may hold it long after "tput" itself has exited.
bool drain_until(Clock::time_point deadline, FileDescriptor& output, FileDescriptor& errors,
                 std::uint16_t& value) {
  std::array<char, 4096> buffer;
  while (output.valid() || errors.valid()) {
    const int wait = millis_until(deadline);
    if (wait == 0) return false;
    std::array<pollfd, 2> fds{{{output.get(), POLLIN, 0}, {errors.get(), POLLIN, 0}}};
    const int ready = ::poll(fds.data(), fds.size(), wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (n <= 0) {
        (i == 0 ? output : errors).reset();
      } else if (i == 0) {
        accumulate_digits(std::string_view(buffer.data(), static_cast<std::size_t>(n)), value);
      }
    }
  }
  return true;
}

enum class ChildState { Running, Exited, Gone };

// Looks at `child` without reaping it. Gone means it can no longer be waited for
// (reaped by the system, when the program inherited SIGCHLD as ignored), so its id
// may already be another process's.
ChildState child_state(pid_t child) {
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
    if (errno != EINTR) return ChildState::Gone;
  }
  return info.si_pid != 0 ? ChildState::Exited : ChildState::Running;
}

// Waits until `child` has exited or `deadline` passes, without reaping it, so that
// its id stays its own (and its group's) until the caller reaps it. Once its output
// has ended, "tput" normally exits at once: a process descriptor wakes the wait the
// moment it does; without one, it is checked at growing intervals.
bool exited_by(Clock::time_point deadline, pid_t child) {
  FileDescriptor exit_handle;
#ifdef SYS_pidfd_open
  exit_handle.reset(static_cast<int>(::syscall(SYS_pidfd_open, child, 0)));
#endif
  for (long pause_us = 20;; pause_us = std::min(pause_us * 2, 50'000L)) {
    if (child_state(child) != ChildState::Running) return true;
    const int left = millis_until(deadline);
    if (left == 0) return false;
    if (exit_handle.valid()) {
      pollfd exited{exit_handle.get(), POLLIN, 0};
      (void)::poll(&exited, 1, left);  // woken early or interrupted: checked again above
    } else {
      const long pause = std::min(pause_us, left * 1000L);
      const timespec wait{pause / 1'000'000, (pause % 1'000'000) * 1000};
      ::nanosleep(&wait, nullptr);
    }
  }
}

void reap(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

// The signals the program catches or ignores itself; a child starts with each at
// its default action, whatever the program has made of it.
sigset_t signals_to_reset() {
  sigset_t signals;
  sigfillset(&signals);
  sigdelset(&signals, SIGKILL);
  sigdelset(&signals, SIGSTOP);
  return signals;
}

struct Started {
  pid_t child = -1;
  int error = 0;  // when it did not start
};

// Starts "tput <capability>" in a process group of its own, with standard input
// from the null device, both output streams on pipes, default signal actions and
// no signal blocked, and registers its group in `slot`.
Started start_tput(const std::string& capability, int output, int errors, GroupSlot& slot) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (::posix_spawn_file_actions_init(&actions) != 0) return {-1, ENOMEM};
  if (::posix_spawnattr_init(&attributes) != 0) {
    ::posix_spawn_file_actions_destroy(&actions);
    return {-1, ENOMEM};
  }
  const sigset_t defaults = signals_to_reset();
  sigset_t none;
  sigemptyset(&none);
  int error = ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (error == 0) error = ::posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  if (error == 0) error = ::posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO);
  if (error == 0) {
    error = ::posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
  }
  if (error == 0) error = ::posix_spawnattr_setpgroup(&attributes, 0);
  if (error == 0) error = ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (error == 0) error = ::posix_spawnattr_setsigmask(&attributes, &none);

  Started started;
  if (error == 0) {
    char program[] = "tput";
    std::string argument = capability;
    char* argv[] = {program, argument.data(), nullptr};
    // No signal handler may run on this thread between the start and the
    // registration, and one running elsewhere waits for `starting` to drop.
    sigset_t all, previous;
    sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &previous);
    starting.fetch_add(1);
    if (ending.load()) {
      error = ECANCELED;
    } else {
      error = ::posix_spawnp(&started.child, program, &actions, &attributes, argv, environ);
      if (error == 0) slot.hold(started.child);
    }
    starting.fetch_sub(1);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  ::posix_spawnattr_destroy(&attributes);
  ::posix_spawn_file_actions_destroy(&actions);
  if (error != 0) return {-1, error};
  return started;
}

// What one "tput" run gave.
struct TputRun {
  std::optional<std::uint16_t> number;
  QueryError query_error = 0;
};

const TputRun INTERRUPTED{std::nullopt, EINTR};

TputRun not_started(int error) {
  if (error == ECANCELED) return INTERRUPTED;
  return {std::nullopt, lacks_resources(error) ? error : 0};
}

TputRun run_tput(std::string_view capability) {
  if (ending.load()) return INTERRUPTED;
  if (tput_given_up.load()) return {};
  FileDescriptor output_read, output_write, errors_read, errors_write;
  if (const int error = make_pipe(output_read, output_write); error != 0) return not_started(error);
  if (const int error = make_pipe(errors_read, errors_write); error != 0) return not_started(error);
  GroupSlot slot;
  const Started started = start_tput(std::string(capability), output_write.get(), errors_write.get(), slot);
  if (started.error != 0) return not_started(started.error);
  const pid_t child = started.child;
  const Clock::time_point deadline = Clock::now() + TPUT_TIMEOUT;
  // Only the child may hold the write ends now, or the reads below never see an end.
  output_write.reset();
  errors_write.reset();

  std::uint16_t value = 0;
  const bool finished = drain_until(deadline, output_read, errors_read, value) && exited_by(deadline, child);
  if (!finished) {
    tput_given_up.store(true);
    // The group id is the child's own, which stays taken until the child is reaped,
    // so it is killed before the reaping and only while the child can be reaped.
    if (child_state(child) != ChildState::Gone) ::kill(-child, SIGKILL);
  }
  if (!slot.release()) return INTERRUPTED;
  reap(child);
  if (!finished || value == 0) return {};
  return {value, 0};
}

TerminalSizeResult failed_query(QueryError error) { return {std::nullopt, error, error}; }

// Both runs always happen, in this order, even when the first finds nothing; only
// a query error ends the query. The size counts only when both numbers are known,
// so a "lines" run that gives nothing means the fallback width even though the
// columns were found: that is the width such a run has always got, and outputs
// made there keep it.
TerminalSizeResult ask_tput() {
  const TputRun columns = run_tput("cols");
  if (columns.query_error != 0) return failed_query(columns.query_error);
  const TputRun rows = run_tput("lines");
  if (rows.query_error != 0) return failed_query(rows.query_error);
  if (columns.number && rows.number) return {TerminalSize{*columns.number, *rows.number}, 0, 0};
  return {std::nullopt, errno, 0};
}

// ---- The answer of "tput", kept for the run ----------------------------------------

// A query gets to "tput" only when "/dev/tty" could not be opened and standard
// output is no terminal either. A process gains no terminal while it runs, so every
// later query would get there too; and "tput" runs with none of its streams on a
// terminal, so its answer depends only on the environment and the terminfo files.
// The first query to get there runs it; queries arriving meanwhile wait for it
// (each run is bounded by TPUT_TIMEOUT), and its answer serves all of them and
// every later one. Only an ordinary answer is kept: the size, or a failure that
// means the fallback width. A query error fails its own query alone, and the next
// query runs "tput" again.
//
// The answer belongs to the process that found it: a child forked from it may have
// a terminal of its own, so a different process id means nothing is known yet.
struct TputAnswer {
  pid_t finder = 0;
  TerminalSizeResult result;
};

std::mutex tput_mutex;
std::condition_variable tput_finished;
pid_t tput_runner = 0;  // the process whose thread is running "tput" now, or 0
std::optional<TputAnswer> tput_answer;

// The running thread's turn, given back however it ends, so that waiters never
// wait for a runner that is gone.
class RunnerTurn {
 public:
  explicit RunnerTurn(pid_t self) { tput_runner = self; }
  RunnerTurn(const RunnerTurn&) = delete;
  RunnerTurn& operator=(const RunnerTurn&) = delete;
  ~RunnerTurn() {
    {
      const std::lock_guard lock(tput_mutex);
      tput_runner = 0;
      if (kept_) tput_answer = TputAnswer{::getpid(), *kept_};
    }
    tput_finished.notify_all();
  }
  void keep(const TerminalSizeResult& result) { kept_ = result; }

 private:
  std::optional<TerminalSizeResult> kept_;
};

TerminalSizeResult size_from_tput() {
  const pid_t self = ::getpid();
  std::unique_lock lock(tput_mutex);
  tput_finished.wait(lock, [self] {
    return ending.load() || (tput_answer && tput_answer->finder == self) || tput_runner != self;
  });
  if (ending.load()) return failed_query(EINTR);
  if (tput_answer && tput_answer->finder == self) return tput_answer->result;
  RunnerTurn turn(self);
  lock.unlock();
  const TerminalSizeResult result = ask_tput();
  if (result.query_error == 0) turn.keep(result);
  return result;
}

}  // namespace

std::optional<std::uint16_t> read_tput_number(std::string_view capability) {
  return run_tput(capability).number;
}

TerminalSizeResult query_terminal_size() {
  // The controlling terminal, not standard output, so that output sent to a file
  // still gets the width of the terminal the program was started from.
  FileDescriptor terminal;
  int opened;
  do {
    opened = ::open("/dev/tty", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (opened < 0 && errno == EINTR);
  // Short of descriptors, the terminal may well be there: going on to standard
  // output and "tput" would take their answer, and keep it, for a run that has one.
  if (opened < 0 && lacks_descriptors(errno)) return failed_query(errno);
  terminal.reset(opened);
  const int fd = terminal.valid() ? terminal.get() : STDOUT_FILENO;

  winsize window{};
  if (::ioctl(fd, TIOCGWINSZ, &window) != -1) {
    return {TerminalSize{window.ws_col, window.ws_row}, 0, 0};
  }
  return size_from_tput();
}

RenderWidthResult query_render_width() {
  const TerminalSizeResult result = query_terminal_size();
  if (result.size) return {result.size->columns, 0};
  return {FALLBACK_COLUMNS, result.query_error};
}

std::uint16_t current_render_width() { return query_render_width().columns; }

void kill_width_queries() noexcept {
  ending.store(true);
  for (int waited = 0; starting.load() > 0 && waited < MAX_START_WAITS; ++waited) {
    const timespec pause{0, 1'000'000};
    ::nanosleep(&pause, nullptr);
  }
  for (std::atomic<pid_t>& slot : live_groups) {
    pid_t group = slot.load();
    if (group > 0 && slot.compare_exchange_strong(group, TAKEN)) ::kill(-group, SIGKILL);
  }
}

}  // namespace velmark
