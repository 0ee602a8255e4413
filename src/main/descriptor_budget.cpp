/*
 * Caps simultaneous conversions by the soft descriptor limit: descriptors already open and the
 * walk's reserve come off first, and the rest is divided by each conversion's share. An empty
 * result means no cap.
 */
#include "main/descriptor_budget.h"

#include <dirent.h>

#include <cstring>

namespace velmark {

namespace {

// The descriptors open now, by listing /proc/self/fd (not counting the listing's
// own); the standard three when that cannot be listed.
std::size_t open_descriptors() {
  constexpr std::size_t STANDARD_STREAMS = 3;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return STANDARD_STREAMS;
  std::size_t count = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) ++count;
  }
  ::closedir(dir);
  // Five entries give 4; no entries at all would wrap below zero, hence the fallback.
  return count > 0 ? count - 1 : STANDARD_STREAMS;
}

}  // namespace

std::optional<std::size_t> conversions_within(rlim_t limit, std::size_t open) {
  if (limit == RLIM_INFINITY) return std::nullopt;
  const auto reserved = static_cast<rlim_t>(open + DESCRIPTORS_FOR_THE_WALK);
  // Must precede the unsigned subtraction, which would otherwise wrap to a huge allowance.
  if (limit <= reserved) return 1;
  const rlim_t fitting = (limit - reserved) / DESCRIPTORS_PER_CONVERSION;
  // A remainder below one share divides to 0, yet one conversion is still granted.
  return fitting == 0 ? std::size_t{1} : static_cast<std::size_t>(fitting);
}

std::optional<std::size_t> conversions_the_descriptors_allow() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return std::nullopt;
  return conversions_within(limit.rlim_cur, open_descriptors());
}

}  // namespace velmark
