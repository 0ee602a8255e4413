// Test helpers for code that asks the terminal for its size: a fake "tput", and
// running a child process either detached from every terminal or under a fresh
// pseudo-terminal of a chosen size.
//
//   TempDir dir;
//   write_fake_tput(dir.path(), 132, 40);
//   ChildResult r = run_command(detached(path_with_prefix(dir.path())), {binary, "in", "-o", "out"});
//   ChildResult t = run_command(under_terminal({100, 30}), {binary, "in"});
//
// The child is forked from the calling process, so call these from the test's main
// thread only. A body given to run_child runs in the child: it must not use test
// assertions (they would fail in the wrong process); it returns a text that comes
// back as ChildResult::report.
#pragma once

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace velmark::test_terminal {

// A fresh directory under the system's temporary directory (or under `parent`),
// removed with its contents at the end of the scope.
class TempDir {
 public:
  TempDir() : TempDir(std::filesystem::temp_directory_path()) {}
  explicit TempDir(const std::filesystem::path& parent) {
    std::string pattern = (parent / "velmark-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  [[nodiscard]] const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void write_text_file(const std::filesystem::path& file, const std::string& contents) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << contents;
  if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

inline std::string read_text_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What a fake "tput" prints. Outputs are written byte for byte, so they may hold
// anything, including no number at all.
struct FakeTput {
  std::string cols;                          // standard output for "tput cols"
  std::string lines;                         // standard output for "tput lines"
  std::string error_output;                  // standard error, for every run
  int exit_status = 0;                       // for every run
  std::optional<std::filesystem::path> log;  // when set, each run appends its argument and a line feed
};

// Writes an executable "tput" (a shell script) and its output files into `dir`.
// Put `dir` first on PATH (path_with_prefix) for the child to find it.
inline std::filesystem::path write_fake_tput(const std::filesystem::path& dir, const FakeTput& fake) {
  write_text_file(dir / "tput.cols", fake.cols);
  write_text_file(dir / "tput.lines", fake.lines);
  write_text_file(dir / "tput.err", fake.error_output);
  const auto quoted = [](const std::filesystem::path& p) {
    std::string text = "'";
    for (const char c : p.string()) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return text + "'";
  };
  std::string script = "#!/bin/sh\nd=" + quoted(dir) + "\n";
  if (fake.log) script += "printf '%s\\n' \"$1\" >> " + quoted(*fake.log) + "\n";
  script +=
      "case \"$1\" in cols|lines) cat \"$d/tput.$1\" ;; esac\n"
      "cat \"$d/tput.err\" >&2\n"
      "exit " +
      std::to_string(fake.exit_status) + "\n";
  const std::filesystem::path tput = dir / "tput";
  write_text_file(tput, script);
  std::filesystem::permissions(tput, std::filesystem::perms::owner_all);
  return tput;
}

// A fake "tput" that prints `columns` and `rows` as tput does, each with a line feed.
inline std::filesystem::path write_fake_tput(const std::filesystem::path& dir, unsigned columns,
                                             unsigned rows) {
  FakeTput fake;
  fake.cols = std::to_string(columns) + "\n";
  fake.lines = std::to_string(rows) + "\n";
  return write_fake_tput(dir, fake);
}

// `dir` followed by the current PATH.
inline std::string path_with_prefix(const std::filesystem::path& dir) {
  const char* path = std::getenv("PATH");
  return dir.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
}

struct WindowSize {
  unsigned short columns = 80;
  unsigned short rows = 24;
};

struct ChildSetup {
  // Unset: the child is detached (a new session with no controlling terminal),
  // standard input is the null device and standard output a pipe.
  // Set: the child gets a new pseudo-terminal of this size as standard input and
  // output. Output processing is off, so a line feed arrives as one byte.
  std::optional<WindowSize> terminal;
  // Whether the pseudo-terminal becomes the child's controlling terminal ("/dev/tty").
  bool controlling_terminal = true;
  // Standard error goes to the terminal too, instead of its own pipe.
  bool error_to_terminal = false;
  // Sends standard output into this file (created or truncated) instead.
  std::optional<std::filesystem::path> output_file;
  // PATH for the child; unset keeps the current one.
  std::optional<std::string> path;
  // Further variables to set (or, with no value, to remove) in the child.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  std::optional<std::filesystem::path> working_dir;
  // The child is killed when it runs longer.
  std::chrono::milliseconds timeout{std::chrono::seconds(30)};
};

// A child with no terminal at all, with PATH set to `path` when given.
inline ChildSetup detached(std::optional<std::string> path = std::nullopt) {
  ChildSetup setup;
  setup.path = std::move(path);
  return setup;
}

// A child whose controlling terminal is a new pseudo-terminal of `size`.
inline ChildSetup under_terminal(WindowSize size, std::optional<std::string> path = std::nullopt) {
  ChildSetup setup = detached(std::move(path));
  setup.terminal = size;
  return setup;
}

struct ChildResult {
  int exit_status = -1;  // exit code, or 128 + signal number
  bool timed_out = false;
  std::string output;        // written to the terminal, or to the standard output pipe
  std::string error_output;  // written to standard error (unless error_to_terminal)
  std::string report;        // returned by a run_child body
};

namespace detail {

inline std::vector<std::string> child_environment(const ChildSetup& setup) {
  std::vector<std::pair<std::string, std::optional<std::string>>> changes = setup.environment;
  if (setup.path) changes.emplace_back("PATH", *setup.path);
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool changed = false;
    for (const auto& change : changes) changed = changed || change.first == name;
    if (!changed) result.push_back(text);
  }
  for (const auto& [name, value] : changes) {
    if (value) result.push_back(name + "=" + *value);
  }
  return result;
}

inline void make_pipe(int (&fds)[2]) {
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
}

// Only async-signal-safe calls from here on: the child of a fork.
[[noreturn]] inline void child_fail() { ::_exit(126); }

inline void move_to(int fd, int target) {
  if (fd == target) {
    ::fcntl(fd, F_SETFD, 0);
  } else if (::dup2(fd, target) < 0) {
    child_fail();
  }
}

}  // namespace detail

// Forks a child set up as `setup` says and runs `body` in it; `body` returns the
// report, or replaces the process (run_command). Waits for the child, collecting
// everything it writes.
inline ChildResult run_child(const ChildSetup& setup, const std::function<std::string()>& body) {
  std::vector<std::string> environment = detail::child_environment(setup);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);

  int master = -1;
  std::string slave_name;
  if (setup.terminal) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
      throw std::runtime_error("cannot open a pseudo-terminal");
    }
    std::array<char, 128> name{};
    if (::ptsname_r(master, name.data(), name.size()) != 0) throw std::runtime_error("ptsname_r failed");
    slave_name = name.data();
    winsize size{};
    size.ws_col = setup.terminal->columns;
    size.ws_row = setup.terminal->rows;
    if (::ioctl(master, TIOCSWINSZ, &size) != 0) throw std::runtime_error("TIOCSWINSZ failed");
    // Set the line discipline up while no one else has the terminal open.
    const int slave = ::open(slave_name.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios modes{};
    if (slave < 0 || ::tcgetattr(slave, &modes) != 0) throw std::runtime_error("cannot set up the terminal");
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(slave, TCSANOW, &modes);
    ::close(slave);
  }
  int output[2] = {-1, -1};
  int errors[2] = {-1, -1};
  int report[2] = {-1, -1};
  if (!setup.terminal) detail::make_pipe(output);
  if (!(setup.terminal && setup.error_to_terminal)) detail::make_pipe(errors);
  detail::make_pipe(report);
  const std::string output_file = setup.output_file ? setup.output_file->string() : std::string();
  const std::string working_dir = setup.working_dir ? setup.working_dir->string() : std::string();

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    if (::setsid() < 0) detail::child_fail();
    if (setup.terminal) {
      const int flags = setup.controlling_terminal ? O_RDWR : O_RDWR | O_NOCTTY;
      const int slave = ::open(slave_name.c_str(), flags);
      if (slave < 0) detail::child_fail();
      if (setup.controlling_terminal && ::ioctl(slave, TIOCSCTTY, 0) != 0) detail::child_fail();
      detail::move_to(slave, STDIN_FILENO);
      detail::move_to(slave, STDOUT_FILENO);
      if (setup.error_to_terminal) detail::move_to(slave, STDERR_FILENO);
      if (slave > STDERR_FILENO) ::close(slave);
    } else {
      const int null_device = ::open("/dev/null", O_RDONLY);
      if (null_device < 0) detail::child_fail();
      detail::move_to(null_device, STDIN_FILENO);
      detail::move_to(output[1], STDOUT_FILENO);
    }
    if (errors[1] >= 0) detail::move_to(errors[1], STDERR_FILENO);
    if (!output_file.empty()) {
      const int file = ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      if (file < 0) detail::child_fail();
      detail::move_to(file, STDOUT_FILENO);
    }
    if (!working_dir.empty() && ::chdir(working_dir.c_str()) != 0) detail::child_fail();
    // Descriptors the test itself inherited (a test runner's pipes) do not reach the
    // program: it starts with the standard three only, as from a shell.
    static_cast<void>(::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC));
    environ = envp.data();
    int status = 0;
    try {
      const std::string text = body();
      for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(report[1], text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
    } catch (...) {
      status = 125;
    }
    ::_exit(status);
  }

  for (const int fd : {output[1], errors[1], report[1]}) {
    if (fd >= 0) ::close(fd);
  }
  ChildResult result;
  struct Stream {
    int fd;
    std::string* text;
  };
  std::vector<Stream> streams;
  streams.push_back({setup.terminal ? master : output[0], &result.output});
  if (errors[0] >= 0) streams.push_back({errors[0], &result.error_output});
  streams.push_back({report[0], &result.report});

  int status = 0;
  bool reaped = false;
  const auto deadline = std::chrono::steady_clock::now() + setup.timeout;
  std::array<char, 4096> buffer;
  while (!streams.empty()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      result.timed_out = true;
      if (!reaped) ::kill(child, SIGKILL);
      break;
    }
    std::vector<pollfd> fds;
    for (const Stream& s : streams) fds.push_back({s.fd, POLLIN, 0});
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    for (std::size_t i = fds.size(); i-- > 0;) {
      if (fds[i].revents == 0) continue;
      const ssize_t n = ::read(fds[i].fd, buffer.data(), buffer.size());
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        streams[i].text->append(buffer.data(), static_cast<std::size_t>(n));
      } else {
        // End of a pipe; a pseudo-terminal reports EIO once the child's side is closed,
        // and also before the child has opened it. Closing the master then would hang
        // the terminal up under the child (SIGHUP), so it stays open until the child
        // has ended.
        if (streams[i].fd == master && !reaped) {
          if (::waitpid(child, &status, WNOHANG) == child) {
            reaped = true;
          } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
          }
          continue;
        }
        ::close(streams[i].fd);
        streams.erase(streams.begin() + static_cast<std::ptrdiff_t>(i));
      }
    }
  }
  for (const Stream& s : streams) ::close(s.fd);

  while (!reaped && ::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Runs the program argv[0] (looked up on the child's PATH) with `argv`.
inline ChildResult run_command(const ChildSetup& setup, const std::vector<std::string>& argv) {
  std::vector<std::string> arguments = argv;
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return run_child(setup, [&]() -> std::string {
    ::execvp(pointers[0], pointers.data());
    ::_exit(127);
  });
}

}  // namespace velmark::test_terminal
