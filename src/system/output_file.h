// An output file written in pieces and put in place whole, or not at all.
//
//   Result<OutputFile> opened = OutputFile::open(path);
//   OutputFile file = must(std::move(opened), "Error writing file!");
//   must(file.write(chunk), "Error writing file!");   // as often as needed
//   must(file.commit(), "Error writing file!");
//
// Until commit() the bytes go to a file without a name (O_TMPFILE) in the
// target's directory, so a failed write, a signal or even SIGKILL leaves nothing
// behind. commit() links it in as `path`; a name that already exists is replaced by
// linking to a temporary name beside it and renaming that over `path` (readers see
// the old file or the whole new one, never a mix; a symbolic link is replaced, not
// followed). Where the file system refuses O_TMPFILE, the bytes go to a named
// «.NAME.tmp-XXXXXX» file beside the target instead, which a run ended by a signal
// removes (see temp_files.h).
//
// A new file gets mode 0666 under the umask; a file that replaces an existing
// regular file takes that file's permission bits.
//
// Destroying an OutputFile that was not committed discards everything written.
// One OutputFile is used by one thread at a time.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>

#include "system/error.h"

namespace velmark {

class PendingTempFile;

enum class OutputStaging {
  Unnamed,  // O_TMPFILE where the file system has it, else a named temporary file
  Named,    // always the named temporary file
};

class OutputFile {
 public:
  // Fails with the system's error when the file cannot be created; a `path` that
  // names a directory (including «dir/», «.», «..» and «/») fails as EISDIR.
  [[nodiscard]] static Result<OutputFile> open(const std::string& path,
                                               OutputStaging staging = OutputStaging::Unnamed);

  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&&) = delete;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  // Appends all of `bytes`. After a failed write the file can only be discarded.
  [[nodiscard]] Status write(std::string_view bytes);

  // Puts the file in place as `path`. On failure nothing is left but what was
  // there before. Call at most once.
  [[nodiscard]] Status commit();

  // Whether the bytes go to a named temporary file (the fallback) rather than an
  // unnamed one.
  [[nodiscard]] bool staged_under_a_name() const { return pending_ != nullptr; }

 private:
  OutputFile(std::string path, mode_t creation_mode, int fd, std::unique_ptr<PendingTempFile> pending,
             std::string temp_path);
  // Gives the staged file its mode: that of the regular file it replaces, if any,
  // otherwise a new file's.
  [[nodiscard]] Status set_final_mode(const struct stat* replaced);
  void discard();

  std::string path_;
  mode_t creation_mode_;
  int fd_ = -1;
  // The named temporary file and its registration, for the named fallback only.
  std::unique_ptr<PendingTempFile> pending_;
  std::string temp_path_;
  bool failed_ = false;
};

}  // namespace velmark
