#include "system/start_up.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "system/fatal.h"
#include "system/temp_files.h"

namespace velmark {

namespace {

bool is_closed(int fd) { return ::fcntl(fd, F_GETFD) < 0 && errno == EBADF; }

// Takes the lowest free descriptor, which is `fd` when every one below it is open.
void fill_descriptor(int fd) {
  int opened = ::open("/dev/null", O_RDWR);
  // Without /dev/null (a bare chroot), a descriptor that refuses reads and writes
  // holds the place just as well.
  if (opened < 0) opened = ::open("/", O_PATH);
  if (opened >= 0 && opened != fd) {
    ::dup2(opened, fd);
    ::close(opened);
  }
}

void ignore(int signal_number) {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

void prepare_process(StopChildren stop_children) {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (is_closed(fd)) fill_descriptor(fd);
  }
  ignore(SIGPIPE);
  ignore(SIGXFSZ);
  install_cleanup_handlers(stop_children);
  prepare_reports();
}

}  // namespace velmark
