// How many conversions may run at once within the process's descriptor limit.
//
// Each running conversion holds a few descriptors at its peak (the README, the
// output file, the pipes and process handle of a width query), and the walk holds
// one per directory level it is listing. Under a low RLIMIT_NOFILE (`ulimit -n 12`)
// a pool sized by processors alone would run out, and conversions and directory
// listings would fail for want of a descriptor; with fewer conversions at a time
// they all get what they need.
#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <optional>

namespace velmark {

// Descriptors one conversion holds at most at one time, with room to spare.
inline constexpr std::size_t DESCRIPTORS_PER_CONVERSION = 8;
// Descriptors the main thread keeps for the walk and its own steps.
inline constexpr std::size_t DESCRIPTORS_FOR_THE_WALK = 6;

// The number of conversions that fit beside the walk and the `open` descriptors
// already in use under a limit of `limit` descriptors: at least 1 (a run that cannot
// fit one still tries, and reports what fails), none for no limit.
[[nodiscard]] std::optional<std::size_t> conversions_within(rlim_t limit, std::size_t open);

// conversions_within the process's own soft RLIMIT_NOFILE and the descriptors it
// has open now.
[[nodiscard]] std::optional<std::size_t> conversions_the_descriptors_allow();

}  // namespace velmark
