#include "system/file_system.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "system/file_descriptor.h"
#include "system/path_names.h"
#include "system/temp_files.h"
#include "text/utf8.h"

namespace velmark {

namespace {

// 0 on success or when a directory is already there, otherwise the errno value.
int make_directory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  const int error = errno;
  return error == EEXIST && is_directory(path) ? 0 : error;
}

Error not_regular_error() { return custom_error("InvalidInput", "not a regular file"); }

Error outside_error() {
  return custom_error("InvalidInput", "the README points outside the input directory");
}

// Whether the resolved path `real` lies below the resolved directory `dir`.
bool lies_within(std::string_view real, std::string_view dir) {
  if (dir == "/") return !real.empty() && real.front() == '/';
  return real.size() > dir.size() && real.substr(0, dir.size()) == dir && real[dir.size()] == '/';
}

Result<std::string> real_path(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  if (!resolved) return os_error(errno);
  return std::string(resolved.get());
}

// Where descriptor `fd` leads, as the kernel resolved it, or none without /proc.
std::optional<std::string> descriptor_path(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::string target(PATH_MAX, '\0');
  const ssize_t size = ::readlink(link.c_str(), target.data(), target.size());
  if (size < 0 || static_cast<std::size_t>(size) >= target.size()) return std::nullopt;
  target.resize(static_cast<std::size_t>(size));
  return target;
}

// Without /proc: the kernel itself keeps the lookup of `path` below `dir`.
Result<int> open_beneath(const std::string& path, const std::string& dir) {
  const FileDescriptor dir_fd(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir_fd.get() < 0) return os_error(errno);
  std::string_view relative(path);
  if (relative.substr(0, dir.size()) != dir) return outside_error();
  relative.remove_prefix(dir.size());
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  open_how how{};
  how.flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;
  how.resolve = RESOLVE_BENEATH;
  const long fd = ::syscall(SYS_openat2, dir_fd.get(), std::string(relative).c_str(), &how, sizeof how);
  if (fd < 0) return errno == EXDEV ? outside_error() : os_error(errno);
  return static_cast<int>(fd);
}

// Opens `path` for reading only once the file it leads to is known to lie inside
// `dir`. The check is made on the opened file itself (an O_PATH descriptor, which
// opens nothing but the name), so a link swapped in after the check cannot redirect
// the read; the read descriptor is then opened through that same descriptor.
Result<int> open_within(const std::string& path, const std::string& dir) {
  const FileDescriptor located(::open(path.c_str(), O_PATH | O_CLOEXEC));
  if (located.get() < 0) return os_error(errno);
  const std::optional<std::string> real = descriptor_path(located.get());
  if (!real) return open_beneath(path, dir);
  Result<std::string> real_dir = real_path(dir);
  if (!real_dir.ok()) return real_dir.error();
  if (!lies_within(*real, real_dir.value())) return outside_error();
  // Only a regular file is opened for reading: a FIFO or a device is refused
  // without being opened at all.
  struct stat status;
  if (::fstat(located.get(), &status) != 0) return os_error(errno);
  if (S_ISDIR(status.st_mode)) return os_error(EISDIR);
  if (!S_ISREG(status.st_mode)) return not_regular_error();
  // O_NONBLOCK: should the file have been replaced by a FIFO meanwhile, opening it
  // must not wait for a writer; it is refused when read.
  const std::string link = "/proc/self/fd/" + std::to_string(located.get());
  const int fd = ::open(link.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return os_error(errno);
  return fd;
}

// Reads the regular file open on `fd` as UTF-8 text, up to the size it has now: a
// file that keeps growing cannot grow the read with it.
Result<FileText> read_open_text_file(int fd) {
  struct stat status;
  if (::fstat(fd, &status) != 0) return os_error(errno);
  if (S_ISDIR(status.st_mode)) return os_error(EISDIR);
  if (!S_ISREG(status.st_mode)) return not_regular_error();
  const auto size = static_cast<std::size_t>(std::max<off_t>(status.st_size, 0));
  if (size > MAX_README_BYTES) {
    return custom_error("FileTooLarge", "the README holds " + std::to_string(size) + " bytes, more than " +
                                            std::to_string(MAX_README_BYTES));
  }

  // Read straight into memory not filled first: a fill would be one more pass over
  // the whole README.
  std::unique_ptr<char[]> text(new char[size]);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t count = ::read(fd, text.get() + done, size - done);
    if (count < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (count == 0) break;  // shrank meanwhile
    done += static_cast<std::size_t>(count);
  }
  FileText read(std::move(text), done);
  if (!is_well_formed_utf8(read.view()))
    return custom_error("InvalidData", "stream did not contain valid UTF-8");
  return read;
}

}  // namespace

bool is_directory(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

Status create_dir_all(const std::string& path) {
  int error = make_directory(path);
  if (error == ENOENT) {
    const auto parent = parent_path(path);
    if (parent.empty() || parent == path) return os_error(error);
    Status parent_made = create_dir_all(std::string(parent));
    if (!parent_made.ok()) return parent_made;
    error = make_directory(path);
  }
  return error == 0 ? ok_status() : os_error(error);
}

Result<FileText> read_text_file(const std::string& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return os_error(errno);
  return read_open_text_file(file.get());
}

Result<FileText> read_text_file_within(const std::string& path, const std::string& dir) {
  Result<int> opened = open_within(path, dir);
  if (!opened.ok()) return opened.error();
  const FileDescriptor file(opened.value());
  return read_open_text_file(file.get());
}

bool folds_case(const std::string& dir) {
  constexpr int PROBE_ATTEMPTS = 100;
  const std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  for (int attempt = 0; attempt < PROBE_ATTEMPTS; ++attempt) {
    const std::string name = probe_file_name();
    std::string other_case = name;
    for (char& c : other_case) {
      if (c >= 'a' && c <= 'z') {
        c = static_cast<char>(c - 'a' + 'A');
      } else if (c >= 'A' && c <= 'Z') {
        c = static_cast<char>(c - 'A' + 'a');
      }
    }
    const std::string probe = prefix + name;
    // Registered, so that a signal while the probe exists removes it.
    PendingTempFile pending(probe);
    if (!pending.may_create()) return false;
    const FileDescriptor file(::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (!file.valid()) {
      if (errno == EEXIST) continue;  // another run's probe
      return false;
    }
    // Locked like a temporary file, so that a run killed in this instant leaves
    // nothing a later sweep would not remove; and a sweep by another run, which
    // could take it before the lock, makes the probe start again.
    const int locked = lock_as_writer(file.get(), probe);
    if (locked == EEXIST) continue;
    if (locked != 0) ::unlink(probe.c_str());
    if (locked != 0 || !pending.created()) return false;
    struct stat status;
    const bool folds = ::lstat((prefix + other_case).c_str(), &status) == 0;
    // Removed while still locked, so that no sweep meets it unlocked.
    ::unlink(probe.c_str());
    return folds;
  }
  return false;
}

}  // namespace velmark
