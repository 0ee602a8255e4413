#include "system/whole_write.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace velmark {

namespace {

// Waits until `fd` can take more bytes, or says why it never will.
int wait_until_writable(int fd) noexcept {
  pollfd wanted{fd, POLLOUT, 0};
  while (true) {
    const int ready = ::poll(&wanted, 1, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if ((wanted.revents & POLLNVAL) != 0) return EBADF;
    // POLLERR and POLLHUP are left to the next write, which names the error.
    return 0;
  }
}

}  // namespace

int write_whole(int fd, std::string_view bytes) noexcept {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      const int error = errno;
      if (error == EINTR) continue;
      if (error == EAGAIN) {  // EWOULDBLOCK is the same number on Linux
        if (const int waited = wait_until_writable(fd); waited != 0) return waited;
        continue;
      }
      return error;
    }
    // A write that takes nothing from a non-empty text would never end.
    if (written == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace velmark
