#include "main/walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "system/path_names.h"

namespace velmark {

namespace {

constexpr std::string_view README_NAME = "README.md";

FileType type_from_mode(mode_t mode) {
  if (S_ISREG(mode)) return FileType::Regular;
  if (S_ISDIR(mode)) return FileType::Directory;
  if (S_ISLNK(mode)) return FileType::Symlink;
  if (S_ISFIFO(mode)) return FileType::Fifo;
  if (S_ISSOCK(mode)) return FileType::Socket;
  if (S_ISCHR(mode)) return FileType::CharDevice;
  if (S_ISBLK(mode)) return FileType::BlockDevice;
  return FileType::Unknown;
}

// The type readdir reports, or none when the file system leaves it open.
std::optional<FileType> type_from_dirent(unsigned char type) {
  switch (type) {
    case DT_REG:
      return FileType::Regular;
    case DT_DIR:
      return FileType::Directory;
    case DT_LNK:
      return FileType::Symlink;
    case DT_FIFO:
      return FileType::Fifo;
    case DT_SOCK:
      return FileType::Socket;
    case DT_CHR:
      return FileType::CharDevice;
    case DT_BLK:
      return FileType::BlockDevice;
    default:
      return std::nullopt;
  }
}

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

struct Visitors {
  const WalkVisitor& visit;
  const UnlistableVisitor& unlistable;

  void cannot_list(const std::filesystem::path& path, int code) const {
    if (unlistable) unlistable(path, os_error(code));
  }
};

// Whether a failed open of a directory to be listed deserves a report: not when it
// is gone (nothing in it is missed) or is no longer a directory (a link or a file
// has taken its place, and neither is walked into).
bool worth_reporting(int open_error) {
  return open_error != ENOENT && open_error != ENOTDIR && open_error != ELOOP;
}

// Lists the directory open on `fd` (taking it over), whose entries are at `depth`.
void list_directory(int fd, const std::filesystem::path& dir_path, int depth, const Visitors& visitors) {
  const std::unique_ptr<DIR, DirCloser> dir(::fdopendir(fd));
  if (!dir) {
    visitors.cannot_list(dir_path, errno);
    ::close(fd);
    return;
  }
  // Why entries of this directory that might be directories could not be looked
  // at, reported once for the directory when its listing is done.
  int unknown_entries_error = 0;
  while (true) {
    errno = 0;
    const dirent* item = ::readdir(dir.get());
    if (item == nullptr) {
      if (errno != 0) visitors.cannot_list(dir_path, errno);
      break;
    }
    const std::string_view name = item->d_name;
    if (name == "." || name == "..") continue;
    auto type = type_from_dirent(item->d_type);
    if (!type) {
      // A file system without d_type (ext4 without its filetype feature, some FUSE
      // and network file systems) leaves the type to fstatat, which fails in a
      // directory that may be read but not searched. Such a README.md is still
      // selected, as it is where d_type is given, and its task says why it cannot
      // be read; any other entry might be a directory the walk would have entered.
      struct stat status;
      if (::fstatat(::dirfd(dir.get()), item->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
        type = type_from_mode(status.st_mode);
      } else if (name == README_NAME) {
        type = FileType::Unknown;
      } else {
        if (depth < MAX_WALK_DEPTH && unknown_entries_error == 0) unknown_entries_error = errno;
        continue;
      }
    }
    const auto path = dir_path / name;
    visitors.visit(WalkEntry{path, depth, *type});
    if (*type == FileType::Directory && depth < MAX_WALK_DEPTH) {
      // O_NOFOLLOW: the entry may have been replaced by a link since it was listed.
      const int child =
          ::openat(::dirfd(dir.get()), item->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      const int open_error = errno;
      if (child >= 0) {
        list_directory(child, path, depth + 1, visitors);
      } else if (worth_reporting(open_error)) {
        visitors.cannot_list(path, open_error);
      }
    }
  }
  if (unknown_entries_error != 0) visitors.cannot_list(dir_path, unknown_entries_error);
}

// Opening follows a link at the root; O_DIRECTORY leaves links to anything else alone.
int open_root(const std::filesystem::path& root) {
  return ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

Status check_walk_root(const std::filesystem::path& root) {
  struct stat status;
  if (::stat(root.c_str(), &status) != 0) return os_error(errno);
  if (!S_ISDIR(status.st_mode)) return ok_status();
  const int fd = open_root(root);
  if (fd < 0) return os_error(errno);
  ::close(fd);
  return ok_status();
}

void walk(const std::filesystem::path& root, const WalkVisitor& visit, const UnlistableVisitor& unlistable) {
  const Visitors visitors{visit, unlistable};
  struct stat status;
  if (::lstat(root.c_str(), &status) != 0) return;
  const FileType type = type_from_mode(status.st_mode);
  visit(WalkEntry{root, 0, type});
  if (type != FileType::Directory && type != FileType::Symlink) return;
  if constexpr (MAX_WALK_DEPTH > 0) {
    const int fd = open_root(root);
    const int open_error = errno;
    if (fd >= 0) {
      list_directory(fd, root, 1, visitors);
    } else if (worth_reporting(open_error)) {
      visitors.cannot_list(root, open_error);
    }
  }
}

std::string walk_root(const WalkEntry& entry) {
  std::string_view root = entry.path.native();
  for (int i = 0; i < entry.depth; ++i) root = parent_path(root);
  return std::string(root);
}

bool is_readme(const WalkEntry& entry) { return normal_file_name(entry.path.native()) == README_NAME; }

}  // namespace velmark
