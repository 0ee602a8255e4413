// Writing all of a text to a descriptor, whatever mode the descriptor was left in.
#pragma once

#include <string_view>

namespace velmark {

// Writes all of `bytes` to `fd` as a blocking descriptor takes them: a write cut
// short goes on with the rest, EINTR is tried again, and on a descriptor that the
// parent left non-blocking (EAGAIN, as Node-based runners leave standard error) it
// waits with poll until the descriptor takes more. Returns 0, or the errno value of
// the write that failed. Allocates nothing, so reports can use it when memory has
// run out.
[[nodiscard]] int write_whole(int fd, std::string_view bytes) noexcept;

}  // namespace velmark
