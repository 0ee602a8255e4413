// Temporary files that must not outlive an interrupted run.
//
// Outputs are written to a temporary file that is then renamed into place. When
// the run is ended by SIGINT, SIGTERM or SIGHUP (Ctrl-C, a service stop, a closed
// terminal) while such a file exists, the signal handler removes it before the
// process dies of the signal, so no half-written temporary file stays behind.
// Signals that the process ignores stay ignored; other handlers are left alone.
#pragma once

#include <cstddef>
#include <string>

namespace velmark {

// Registers a temporary file's path for the time of one write. Create the file
// only while the registration lives, and call created() right after creating it.
class PendingTempFile {
 public:
  explicit PendingTempFile(const std::string& path);
  PendingTempFile(const PendingTempFile&) = delete;
  PendingTempFile& operator=(const PendingTempFile&) = delete;
  ~PendingTempFile();

  // False when the process is already being ended by a signal: the file must not
  // be created then.
  [[nodiscard]] bool may_create() const { return may_create_; }

  // False when the process is already being ended by a signal; the file has then
  // been removed again and must not be written.
  [[nodiscard]] bool created();

 private:
  void end_creation();

  std::size_t slot_;
  std::string path_;
  bool may_create_ = false;
  bool creating_ = false;
};

}  // namespace velmark
