// The file-system steps of a run, each failing with the system's error as a value.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "system/error.h"

namespace velmark {

// Whether `path` names a directory, links followed.
[[nodiscard]] bool is_directory(const std::string& path);

// Creates `path` and every missing parent, each with mode 0777 under the umask.
// A directory that already exists is accepted; anything else there is an error.
// Not std::filesystem::create_directories: that one checks the path first and
// fails a file in the way with ENOTDIR, where mkdir gives EEXIST, and the error is
// shown in the report («Os { code: 17, kind: AlreadyExists, ... }»).
[[nodiscard]] Status create_dir_all(const std::string& path);

// READMEs larger than this fail before they are read (FileTooLarge).
inline constexpr std::size_t MAX_README_BYTES = std::size_t{1} << 30;

// A file's text, read whole into memory of its own. The memory is not cleared
// before the read: the file's bytes are its first contents.
class FileText {
 public:
  FileText(std::unique_ptr<char[]> bytes, std::size_t size) : bytes_(std::move(bytes)), size_(size) {}

  [[nodiscard]] std::string_view view() const { return {bytes_.get(), size_}; }

 private:
  std::unique_ptr<char[]> bytes_;
  std::size_t size_ = 0;
};

// Reads the regular file at `path` (links followed) as UTF-8 text, up to the size it
// had when it was opened. A directory fails as EISDIR; other non-regular files
// (FIFOs, sockets, devices) fail without being read, so they can neither block nor
// flood the reader; a file larger than MAX_README_BYTES fails as FileTooLarge.
[[nodiscard]] Result<FileText> read_text_file(const std::string& path);

// As read_text_file, but only when the file `path` leads to, links resolved fully,
// lies inside the directory `dir` (itself resolved fully). A README linked to a
// file elsewhere (`README.md -> /etc/shadow`, kept as a link by a clone) fails with
// «Error { kind: InvalidInput, message: "the README points outside the input
// directory" }» without being opened for reading.
[[nodiscard]] Result<FileText> read_text_file_within(const std::string& path, const std::string& dir);

// Whether the directory `dir` folds the case of names (exFAT, vfat, ext4 with
// casefold, SMB shares): a probe file «.velmark-probe-XXXXXX» (the temporaries'
// alphabet) is made there, looked up under the name in the other ASCII case and
// removed. False when the probe cannot be made (no permission, a read-only or full
// file system): nothing can be written there then either.
[[nodiscard]] bool folds_case(const std::string& dir);

}  // namespace velmark
