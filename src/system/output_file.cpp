#include "system/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "system/file_descriptor.h"
#include "system/file_system.h"
#include "system/path_names.h"
#include "system/temp_files.h"
#include "system/whole_write.h"

namespace velmark {

namespace {

// Leaves room for the dot and the ".tmp-XXXXXX" suffix within NAME_MAX (255).
constexpr std::size_t MAX_TEMP_STEM = 200;
constexpr int TEMP_NAME_ATTEMPTS = 100;
constexpr mode_t NEW_FILE_MODE = 0666;
constexpr mode_t PERMISSION_BITS = 0777;

// The umask, read without changing it: umask() can only be read by setting it, and
// a file another thread creates in between would get the wrong mode.
mode_t read_umask() {
  const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    char buffer[4096];
    ssize_t size = 0;
    while (size < static_cast<ssize_t>(sizeof buffer)) {
      const ssize_t count = ::read(fd, buffer + size, sizeof buffer - static_cast<std::size_t>(size));
      if (count < 0 && errno == EINTR) continue;
      if (count <= 0) break;
      size += count;
    }
    ::close(fd);
    const std::string_view status(buffer, static_cast<std::size_t>(size));
    const std::size_t at = status.find("\nUmask:\t");
    if (at != std::string_view::npos) {
      mode_t mask = 0;
      for (std::size_t i = at + 8; i < status.size() && status[i] >= '0' && status[i] <= '7'; ++i) {
        mask = static_cast<mode_t>(mask * 8 + static_cast<mode_t>(status[i] - '0'));
      }
      return mask & PERMISSION_BITS;
    }
  }
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return mask;
}

std::string proc_fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Gives a new file a unique «.STEM.tmp-XXXXXX» name next to the target, registered
// so that a run ended by a signal removes it, and locked as its writer's (see
// temp_files.h). `create(name)` makes the file and returns 0 or an errno value; a
// name that is taken is tried again with another, and so is one that a sweep
// removed before the lock was taken (`create` then gets a second call).
// Not mkostemp: the name must be registered before the file exists, or a signal
// between the two would leave the file behind, and mkostemp names the file only as
// it creates it, always with mode 0600.
template <class Create>
Result<std::unique_ptr<PendingTempFile>> create_temp_name(const std::string& prefix, const std::string& stem,
                                                          std::string& temp_path, Create create) {
  for (int attempt = 0; attempt < TEMP_NAME_ATTEMPTS; ++attempt) {
    temp_path = prefix + temp_file_name(stem);
    auto pending = std::make_unique<PendingTempFile>(temp_path);
    if (!pending->may_create()) return os_error(EINTR);
    const int error = create(temp_path);
    if (error == EEXIST) continue;  // the name is another writer's, or was swept
    if (error != 0) return os_error(error);
    if (!pending->created()) return os_error(EINTR);
    return pending;
  }
  return os_error(EEXIST);
}

// The directory part of `path` as a prefix for names beside it: «» or «dir/».
std::string directory_prefix(const std::string& path) {
  std::string dir(parent_path(path));
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir;
}

std::string temp_stem(const std::string& path) {
  return std::string(last_component(path)->text.substr(0, MAX_TEMP_STEM));
}

// The permission bits a new output starts with: an existing regular file's own, so
// that the staged file is never more open than the file it replaces.
mode_t creation_mode(const std::string& path) {
  struct stat status;
  if (::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) return status.st_mode & PERMISSION_BITS;
  return NEW_FILE_MODE;
}

// An unnamed file in the target's directory, or -1 when the file system (or the
// kernel) has no O_TMPFILE or /proc is not there to link it in by.
Result<int> open_unnamed(const std::string& path, mode_t mode) {
  const std::string_view parent = parent_path(path);
  const std::string dir(parent.empty() ? std::string_view(".") : parent);
  const int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd < 0) {
    // Kernels without O_TMPFILE see O_DIRECTORY with a write mode: EISDIR.
    if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return -1;
    return os_error(errno);
  }
  if (::access(proc_fd_path(fd).c_str(), F_OK) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

Result<OutputFile> OutputFile::open(const std::string& path, OutputStaging staging) {
  const auto last = last_component(path);
  if (!last || last->kind != ComponentKind::Normal) {
    // «dir/», «dir/.», «dir/..» and «/» can only name directories.
    struct stat status;
    if (!path.empty() && ::stat(path.c_str(), &status) != 0) return os_error(errno);
    return os_error(EISDIR);
  }
  if (is_directory(path)) return os_error(EISDIR);
  const mode_t mode = creation_mode(path);

  if (staging == OutputStaging::Unnamed) {
    Result<int> unnamed = open_unnamed(path, mode);
    if (!unnamed.ok()) return unnamed.error();
    if (unnamed.value() >= 0) return OutputFile(path, mode, unnamed.value(), nullptr, {});
  }

  int fd = -1;
  std::string temp_path;
  auto pending =
      create_temp_name(directory_prefix(path), temp_stem(path), temp_path, [&](const std::string& name) {
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0) return errno;
        const int locked = lock_as_writer(fd, name);
        if (locked != 0) {
          // Swept before the lock was taken (EEXIST): the name is no longer this file's.
          if (locked != EEXIST) ::unlink(name.c_str());
          ::close(std::exchange(fd, -1));
        }
        return locked;
      });
  if (!pending.ok()) {
    if (fd >= 0) ::close(fd);
    return pending.error();
  }
  return OutputFile(path, mode, fd, std::move(pending.value()), std::move(temp_path));
}

OutputFile::OutputFile(std::string path, mode_t creation_mode, int fd,
                       std::unique_ptr<PendingTempFile> pending, std::string temp_path)
    : path_(std::move(path)),
      creation_mode_(creation_mode),
      fd_(fd),
      pending_(std::move(pending)),
      temp_path_(std::move(temp_path)) {}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : path_(std::move(other.path_)),
      creation_mode_(other.creation_mode_),
      fd_(std::exchange(other.fd_, -1)),
      pending_(std::move(other.pending_)),
      temp_path_(std::move(other.temp_path_)),
      failed_(other.failed_),
      refused_by_(std::move(other.refused_by_)) {}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (pending_) {
    ::unlink(temp_path_.c_str());
    pending_.reset();
  }
}

Status OutputFile::write(std::string_view bytes) {
  if (fd_ < 0 || failed_) return os_error(EBADF);
  if (const int error = write_whole(fd_, bytes); error != 0) {
    failed_ = true;
    return os_error(error);
  }
  return ok_status();
}

Status OutputFile::set_final_mode(const struct stat* replaced) {
  struct stat staged;
  if (::fstat(fd_, &staged) != 0) return os_error(errno);
  const mode_t current = staged.st_mode & PERMISSION_BITS;
  mode_t wanted = current;
  if (replaced != nullptr && S_ISREG(replaced->st_mode)) {
    wanted = replaced->st_mode & PERMISSION_BITS;
  } else if (creation_mode_ != NEW_FILE_MODE || current == NEW_FILE_MODE) {
    // Staged with the bits of a file that is no longer there to replace, or created
    // without the umask, as some kernels create O_TMPFILE files: a new file's mode.
    wanted = NEW_FILE_MODE & ~read_umask();
  }
  if (wanted != current && ::fchmod(fd_, wanted) != 0) return os_error(errno);
  return ok_status();
}

bool OutputFile::must_keep(const RunFiles* run_files, const struct stat& existing) {
  if (run_files == nullptr) return false;
  refused_by_ = run_files->owner(FileId::of(existing));
  return refused_by_.has_value();
}

int OutputFile::rename_into_place(const std::string& from, bool replaces) const {
  if (!replaces) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) == 0) return 0;
    // EEXIST among them; the rest say that the file system cannot promise not to
    // replace (some FUSE and network file systems), and a plain rename must do.
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return errno;
  }
  return ::rename(from.c_str(), path_.c_str()) == 0 ? 0 : errno;
}

Status OutputFile::commit(RunFiles* run_files, std::string_view readme) {
  if (fd_ < 0 || failed_) return os_error(EBADF);
  // Any failure below leaves nothing: the destructor discards what is still staged.
  failed_ = true;
  struct stat staged;
  if (::fstat(fd_, &staged) != 0) return os_error(errno);
  struct stat old;
  bool replaces = ::lstat(path_.c_str(), &old) == 0;
  if (replaces && S_ISDIR(old.st_mode)) return os_error(EISDIR);
  if (replaces && must_keep(run_files, old)) return os_error(EEXIST);
  if (Status moded = set_final_mode(replaces ? &old : nullptr); !moded.ok()) return moded;
  // A file another writer put at `path` meanwhile is looked at as one that was
  // there from the start: 0 when it may be replaced.
  const auto look_again = [&]() -> int {
    if (::lstat(path_.c_str(), &old) != 0) return errno;
    if (S_ISDIR(old.st_mode)) return EISDIR;
    if (must_keep(run_files, old)) return EEXIST;
    replaces = true;
    return 0;
  };
  const auto placed = [&] {
    if (run_files != nullptr) run_files->add_output(FileId::of(staged), std::string(readme));
    return ok_status();
  };

  if (pending_) {
    // The named fallback. Close first, since close can report a late write error;
    // a second descriptor keeps the writer's lock until the name is in place, so
    // that no sweep takes the file in between.
    const FileDescriptor keeper(::fcntl(fd_, F_DUPFD_CLOEXEC, 0));
    if (!keeper.valid()) return os_error(errno);
    if (::close(std::exchange(fd_, -1)) != 0) return os_error(errno);
    int error = rename_into_place(temp_path_, replaces);
    if (error == EEXIST && !replaces) {
      if (const int again = look_again(); again != 0) return os_error(again);
      error = rename_into_place(temp_path_, true);
    }
    if (error != 0) return os_error(error);
    pending_.reset();
    return placed();
  }

  const std::string staged_link = proc_fd_path(fd_);
  const auto link_as = [&](const std::string& name) {
    return ::linkat(AT_FDCWD, staged_link.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0
                                                                                                   : errno;
  };
  if (!replaces) {
    const int error = link_as(path_);
    if (error == 0) {
      ::close(std::exchange(fd_, -1));
      return placed();
    }
    if (error != EEXIST) return os_error(error);
    if (const int again = look_again(); again != 0) return os_error(again);
  }
  // linkat cannot replace a name: link to a temporary one, locked as the writer's,
  // and rename that over it.
  std::string temp_path;
  auto pending =
      create_temp_name(directory_prefix(path_), temp_stem(path_), temp_path, [&](const std::string& name) {
        const int linked = link_as(name);
        if (linked != 0) return linked;
        const int locked = lock_as_writer(fd_, name);
        if (locked != 0 && locked != EEXIST) ::unlink(name.c_str());
        return locked;
      });
  if (!pending.ok()) return pending.error();
  if (::rename(temp_path.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    ::unlink(temp_path.c_str());
    return os_error(error);
  }
  ::close(std::exchange(fd_, -1));
  return placed();
}

void RunFiles::add_selected_input(FileId id, std::string readme) {
  const std::lock_guard lock(mutex_);
  owners_.insert_or_assign(id, Owner{true, std::move(readme)});
}

void RunFiles::add_output(FileId id, std::string readme) {
  const std::lock_guard lock(mutex_);
  owners_.try_emplace(id, Owner{false, std::move(readme)});
}

std::optional<RunFiles::Owner> RunFiles::owner(FileId id) const {
  const std::lock_guard lock(mutex_);
  const auto found = owners_.find(id);
  if (found == owners_.end()) return std::nullopt;
  return found->second;
}

}  // namespace velmark
