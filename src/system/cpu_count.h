// How many worker threads the pool gets: the processors available to this process.
//
// The CPU limit of the process's control group when one is set (cgroup v2 "cpu.max",
// or v1 "cpu.cfs_quota_us" over "cpu.cfs_period_us", rounded up), otherwise the
// processors in the affinity mask, otherwise the processors online; at least 1.
// The parsing helpers are pure so they can be checked without a real cgroup tree.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace velmark {

enum class CgroupVersion { V1, V2 };

// The limit a cgroup v2 "cpu.max" file states («150000 100000» → 2); none for "max".
[[nodiscard]] std::optional<std::size_t> cpu_limit_from_cpu_max(std::string_view contents);

// The limit of cgroup v1 quota and period files («150000», «100000» → 2); none for -1.
[[nodiscard]] std::optional<std::size_t> cpu_limit_from_cfs(std::string_view quota, std::string_view period);

// The directory of the process's own cgroup that holds its CPU controller files,
// from the contents of /proc/self/cgroup and /proc/self/mountinfo.
[[nodiscard]] std::optional<std::string> cgroup_cpu_dir(std::string_view proc_cgroup,
                                                        std::string_view mountinfo, CgroupVersion version);

// The CPU limit of the process's own control group, if one is set.
[[nodiscard]] std::optional<std::size_t> cgroup_cpu_limit();

[[nodiscard]] std::size_t available_cpus();

}  // namespace velmark
