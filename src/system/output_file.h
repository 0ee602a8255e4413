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
// removes (see temp_files.h). Every named temporary file, that one and the name
// a replacement passes through, is locked by its writer while it exists, so that
// what SIGKILL leaves is swept by the next run (sweep_abandoned_temp_files).
//
// Given the run's RunFiles, a commit never replaces an output of the same run nor
// a README the run selected: on a directory that folds names (exFAT, vfat, ext4
// with casefold, SMB) two names can reach one file.
//
// A new file gets mode 0666 under the umask; a file that replaces an existing
// regular file takes that file's permission bits.
//
// Destroying an OutputFile that was not committed discards everything written.
// One OutputFile is used by one thread at a time.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "system/error.h"

namespace velmark {

class PendingTempFile;

// A file by its device and inode number.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;

  static FileId of(const struct stat& status) { return {status.st_dev, status.st_ino}; }
  friend auto operator<=>(const FileId&, const FileId&) = default;
};

// The files one run must not replace: the outputs it has put in place, each with
// the README it came from, and the READMEs it selected. Shared by all of a run's
// conversions; every call may come from any thread.
class RunFiles {
 public:
  struct Owner {
    bool selected_input = false;  // a README of the run; else an output made from `readme`
    std::string readme;
  };

  void add_selected_input(FileId id, std::string readme);
  void add_output(FileId id, std::string readme);
  [[nodiscard]] std::optional<Owner> owner(FileId id) const;

 private:
  mutable std::mutex mutex_;
  std::map<FileId, Owner> owners_;
};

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
  // there before. Call at most once. With `run_files`, a file found at `path` that
  // is one of them stays (the commit fails with EEXIST and refused_by() says
  // whose it is), and the new output is added to them as made from `readme`.
  [[nodiscard]] Status commit(RunFiles* run_files = nullptr, std::string_view readme = {});

  // After a commit that left a file of the run in place: what that file is.
  [[nodiscard]] const std::optional<RunFiles::Owner>& refused_by() const { return refused_by_; }

  // Whether the bytes go to a named temporary file (the fallback) rather than an
  // unnamed one.
  [[nodiscard]] bool staged_under_a_name() const { return pending_ != nullptr; }

 private:
  OutputFile(std::string path, mode_t creation_mode, int fd, std::unique_ptr<PendingTempFile> pending,
             std::string temp_path);
  // Gives the staged file its mode: that of the regular file it replaces, if any,
  // otherwise a new file's.
  [[nodiscard]] Status set_final_mode(const struct stat* replaced);
  // Whether the file `existing` found at `path` must stay; refused_by_ says why.
  bool must_keep(const RunFiles* run_files, const struct stat& existing);
  // Renames the named temporary file over `path`; when nothing was there, only if
  // nothing has come meanwhile (EEXIST), where the file system can tell.
  [[nodiscard]] int rename_into_place(const std::string& from, bool replaces) const;
  void discard();

  std::string path_;
  mode_t creation_mode_;
  int fd_ = -1;
  // The named temporary file and its registration, for the named fallback only.
  std::unique_ptr<PendingTempFile> pending_;
  std::string temp_path_;
  bool failed_ = false;
  std::optional<RunFiles::Owner> refused_by_;
};

}  // namespace velmark
