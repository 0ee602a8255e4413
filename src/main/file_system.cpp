#include "main/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "main/path_names.h"
#include "main/output_file.h"
#include "text/utf8.h"

namespace velmark {

namespace {

constexpr std::size_t READ_CHUNK = 64 * 1024;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

bool is_directory(const std::string& path) {
  struct stat status;
  return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// 0 on success or when a directory is already there, otherwise the errno value.
int make_directory(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  const int error = errno;
  return error == EEXIST && is_directory(path) ? 0 : error;
}

}  // namespace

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

Result<std::string> read_text_file(const std::string& path) {
  // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return os_error(errno);
  struct stat status;
  if (::fstat(file.get(), &status) != 0) return os_error(errno);
  if (S_ISDIR(status.st_mode)) return os_error(EISDIR);
  if (!S_ISREG(status.st_mode)) return custom_error("InvalidInput", "not a regular file");

  // Read straight into the string: the known size in one read, normally, and then
  // on in chunks until the end, in case the file grew meanwhile.
  std::string text;
  std::size_t size = 0;
  text.resize(static_cast<std::size_t>(std::max<off_t>(status.st_size, 0)) + 1);
  while (true) {
    if (size == text.size()) text.resize(size + READ_CHUNK);
    const ssize_t count = ::read(file.get(), text.data() + size, text.size() - size);
    if (count < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    if (count == 0) break;
    size += static_cast<std::size_t>(count);
  }
  text.resize(size);
  if (!is_well_formed_utf8(text)) return custom_error("InvalidData", "stream did not contain valid UTF-8");
  return text;
}

Status replace_file(const std::string& path, std::string_view contents) {
  Result<OutputFile> opened = OutputFile::open(path);
  if (!opened.ok()) return opened.error();
  OutputFile& file = opened.value();
  if (Status written = file.write(contents); !written.ok()) return written;
  return file.commit();
}

}  // namespace velmark
