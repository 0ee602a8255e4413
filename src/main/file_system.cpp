#include "main/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>

#include "main/path_names.h"
#include "main/temp_files.h"
#include "markdown/unicode.h"

namespace velmark {

namespace {

constexpr std::size_t READ_CHUNK = 64 * 1024;
// Leaves room for the dot and the ".tmp-XXXXXX" suffix within NAME_MAX (255).
constexpr std::size_t MAX_TEMP_STEM = 200;
constexpr int TEMP_NAME_ATTEMPTS = 100;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and returns close's result, so the caller can see a late write error.
  int close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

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

std::string random_suffix() {
  static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 generator{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof(ALPHABET) - 2);
  std::string suffix(6, ' ');
  for (char& c : suffix) c = ALPHABET[pick(generator)];
  return suffix;
}

Status write_all(int fd, std::string_view contents) {
  while (!contents.empty()) {
    const ssize_t written = ::write(fd, contents.data(), contents.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return os_error(errno);
    }
    contents.remove_prefix(static_cast<std::size_t>(written));
  }
  return ok_status();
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
  const auto last = last_component(path);
  if (!last || last->kind != ComponentKind::Normal) {
    // «dir/», «dir/.», «dir/..» and «/» can only name directories.
    struct stat status;
    if (!path.empty() && ::stat(path.c_str(), &status) != 0) return os_error(errno);
    return os_error(EISDIR);
  }
  if (is_directory(path)) return os_error(EISDIR);

  std::string dir(parent_path(path));
  if (!dir.empty() && dir.back() != '/') dir += '/';
  const std::string stem(last->text.substr(0, MAX_TEMP_STEM));
  std::string temp_path;
  // Keeps the temporary file from outliving a run ended by a signal.
  std::optional<PendingTempFile> pending;
  int fd = -1;
  for (int attempt = 0; attempt < TEMP_NAME_ATTEMPTS && fd < 0; ++attempt) {
    temp_path = dir + "." + stem + ".tmp-" + random_suffix();
    pending.emplace(temp_path);
    if (!pending->may_create()) return os_error(EINTR);
    fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const int open_error = errno;
    if (fd < 0) pending.reset();  // the name may be another writer's
    if (fd < 0 && open_error != EEXIST) return os_error(open_error);
  }
  if (fd < 0) return os_error(EEXIST);
  if (!pending->created()) {
    ::close(fd);
    return os_error(EINTR);
  }

  FileDescriptor file(fd);
  Status written = write_all(file.get(), contents);
  if (written.ok() && file.close() != 0) written = os_error(errno);
  if (written.ok() && ::rename(temp_path.c_str(), path.c_str()) != 0) written = os_error(errno);
  if (!written.ok()) ::unlink(temp_path.c_str());
  return written;
}

bool is_well_formed_utf8(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    // ASCII, nearly all of a README, is valid as it is: take it eight bytes at a time.
    std::uint64_t word;
    if (text.size() - pos >= sizeof word) {
      std::memcpy(&word, text.data() + pos, sizeof word);
      if ((word & 0x8080808080808080u) == 0) {
        pos += sizeof word;
        continue;
      }
    }
    const auto decoded = decode_utf8(text, pos);
    // An invalid sequence decodes as a one-byte U+FFFD; a real U+FFFD takes three.
    if (decoded.value == U'\uFFFD' && decoded.length == 1) return false;
    pos += decoded.length;
  }
  return true;
}

}  // namespace velmark
