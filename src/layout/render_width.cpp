#include "layout/render_width.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

extern char** environ;

namespace velmark {
namespace {

// A descriptor closed when it goes out of scope.
class OwnedFd {
 public:
  OwnedFd() = default;
  explicit OwnedFd(int fd) : fd_(fd) {}
  OwnedFd(const OwnedFd&) = delete;
  OwnedFd& operator=(const OwnedFd&) = delete;
  ~OwnedFd() { reset(); }

  [[nodiscard]] int get() const { return fd_; }
  [[nodiscard]] bool valid() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// A close-on-exec pipe whose ends avoid descriptors 0 to 2, so that moving them onto
// the child's standard streams cannot clobber one another, even when the program
// itself runs with a standard stream closed. Close-on-exec keeps the ends out of
// the children other worker threads start at the same time.
bool make_pipe(OwnedFd& read_end, OwnedFd& write_end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  for (int& fd : fds) {
    if (fd <= STDERR_FILENO) {
      const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
      ::close(fd);
      fd = moved;
    }
  }
  read_end.reset(fds[0]);
  write_end.reset(fds[1]);
  return read_end.valid() && write_end.valid();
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

// Reads both pipes to their ends, polling so that a child filling one pipe cannot
// stall while we wait on the other. Standard output is parsed as it arrives;
// standard error is read only to be thrown away.
void drain(OwnedFd& output, OwnedFd& errors, std::uint16_t& value) {
  std::array<char, 4096> buffer;
  while (output.valid() || errors.valid()) {
    std::array<pollfd, 2> fds{{{output.get(), POLLIN, 0}, {errors.get(), POLLIN, 0}}};
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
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
}

bool wait_for(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return true;
}

// Starts "tput <capability>" with standard input from the null device and both
// output streams on pipes. Gives the child's id, or -1 when it could not start.
pid_t spawn_tput(const std::string& capability, int output, int errors) {
  posix_spawn_file_actions_t actions;
  if (::posix_spawn_file_actions_init(&actions) != 0) return -1;
  pid_t child = -1;
  const bool ready =
      ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
      ::posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO) == 0 &&
      ::posix_spawn_file_actions_adddup2(&actions, errors, STDERR_FILENO) == 0;
  if (ready) {
    char program[] = "tput";
    std::string argument = capability;
    char* argv[] = {program, argument.data(), nullptr};
    if (::posix_spawnp(&child, program, &actions, nullptr, argv, environ) != 0) child = -1;
  }
  ::posix_spawn_file_actions_destroy(&actions);
  return child;
}

}  // namespace

std::optional<std::uint16_t> read_tput_number(std::string_view capability) {
  OwnedFd output_read, output_write, errors_read, errors_write;
  if (!make_pipe(output_read, output_write) || !make_pipe(errors_read, errors_write)) {
    return std::nullopt;
  }
  const pid_t child = spawn_tput(std::string(capability), output_write.get(), errors_write.get());
  if (child < 0) return std::nullopt;
  // Only the child may hold the write ends now, or the reads below never see an end.
  output_write.reset();
  errors_write.reset();

  std::uint16_t value = 0;
  drain(output_read, errors_read, value);
  if (!wait_for(child)) return std::nullopt;
  if (value == 0) return std::nullopt;
  return value;
}

TerminalSizeResult query_terminal_size() {
  // The controlling terminal, not standard output, so that output sent to a file
  // still gets the width of the terminal the program was started from.
  OwnedFd terminal;
  int opened;
  do {
    opened = ::open("/dev/tty", O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (opened < 0 && errno == EINTR);
  terminal.reset(opened);
  const int fd = terminal.valid() ? terminal.get() : STDOUT_FILENO;

  winsize window{};
  if (::ioctl(fd, TIOCGWINSZ, &window) != -1) {
    return {TerminalSize{window.ws_col, window.ws_row}, 0};
  }
  // Both runs always happen, in this order, even when the first finds nothing.
  const std::optional<std::uint16_t> columns = read_tput_number("cols");
  const std::optional<std::uint16_t> rows = read_tput_number("lines");
  if (columns && rows) return {TerminalSize{*columns, *rows}, 0};
  return {std::nullopt, errno};
}

std::uint16_t current_render_width() {
  const TerminalSizeResult result = query_terminal_size();
  return result.size ? result.size->columns : FALLBACK_COLUMNS;
}

}  // namespace velmark
