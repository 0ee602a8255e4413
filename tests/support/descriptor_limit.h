// Running short of file descriptors on purpose, in a forked child.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

namespace velmark::test_terminal {

// Lowers the descriptor limit and opens the null device until only `free`
// descriptors are left below it. Gives false when the limit could not be set.
inline bool leave_free_descriptors(int free) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  limit.rlim_cur = 64;
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  std::vector<int> opened;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) opened.push_back(fd);
  for (int i = 0; i < free && !opened.empty(); ++i) {
    ::close(opened.back());
    opened.pop_back();
  }
  return true;
}

// Whether exactly `free` descriptors are left: no more, no fewer.
inline bool has_free_descriptors(int free) {
  std::vector<int> opened;
  for (int fd;
       static_cast<int>(opened.size()) <= free && (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
    opened.push_back(fd);
  }
  const bool exact = static_cast<int>(opened.size()) == free;
  for (const int fd : opened) ::close(fd);
  return exact;
}

}  // namespace velmark::test_terminal
