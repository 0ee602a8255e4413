/*
 * Checks how the count of usable CPUs is worked out. Quota texts and the cgroup and mount tables
 * go in as string literals, so those tests do not depend on the machine. The last test asks for
 * the live answer: it narrows the calling thread's affinity mask through an object that puts the
 * old mask back at the end of its block.
 */
#include "system/cpu_count.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <optional>
#include <vector>

namespace velmark {
namespace {

// Part of a CPU counts as a whole one: 150000 / 100000 is 1.5 and gives 2, and 50000 / 100000 is
// 0.5 and gives 1, not 0.
TEST(CpuCount, CgroupV2CpuMaxRoundsUp) {
  EXPECT_EQ(cpu_limit_from_cpu_max("150000 100000\n"), 2u);
  EXPECT_EQ(cpu_limit_from_cpu_max("200000 100000"), 2u);
  EXPECT_EQ(cpu_limit_from_cpu_max("50000 100000\n"), 1u);
  EXPECT_EQ(cpu_limit_from_cpu_max("max 100000\n"), std::nullopt);
  EXPECT_EQ(cpu_limit_from_cpu_max(""), std::nullopt);
  EXPECT_EQ(cpu_limit_from_cpu_max("garbage"), std::nullopt);
  // A period of 0 cannot be divided by, so it gives no limit, just as unreadable text does.
  EXPECT_EQ(cpu_limit_from_cpu_max("100 0"), std::nullopt);
}

TEST(CpuCount, CgroupV1QuotaOverPeriod) {
  EXPECT_EQ(cpu_limit_from_cfs("250000\n", "100000\n"), 3u);
  // A quota of -1 is how cgroup v1 says unlimited.
  EXPECT_EQ(cpu_limit_from_cfs("-1\n", "100000\n"), std::nullopt);
  EXPECT_EQ(cpu_limit_from_cfs("x", "100000"), std::nullopt);
}

TEST(CpuCount, FindsTheOwnCgroupDirectory) {
  const char* v2_mounts =
      "24 29 0:22 / /sys/fs/cgroup rw,nosuid shared:9 - cgroup2 cgroup2 rw,nsdelegate\n"
      "25 29 0:23 / /proc rw - proc proc rw\n";
  EXPECT_EQ(cgroup_cpu_dir("0::/user.slice/app.scope\n", v2_mounts, CgroupVersion::V2),
            "/sys/fs/cgroup/user.slice/app.scope");
  EXPECT_EQ(cgroup_cpu_dir("0::/\n", v2_mounts, CgroupVersion::V2), "/sys/fs/cgroup");
  EXPECT_EQ(cgroup_cpu_dir("0::/x\n", v2_mounts, CgroupVersion::V1), std::nullopt);

  const char* v1_cgroup = "5:memory:/docker/abc\n4:cpu,cpuacct:/docker/abc\n";
  const char* v1_mounts =
      "30 25 0:26 /docker/abc /sys/fs/cgroup/cpu,cpuacct ro - cgroup cgroup rw,cpu,cpuacct\n"
      "31 25 0:27 / /sys/fs/cgroup/memory ro - cgroup cgroup rw,memory\n";
  // This mount shows only /docker/abc, which is also the process's cgroup, so nothing is left to
  // append to the mount point. The memory entry stands first in v1_cgroup and has to be passed
  // over.
  EXPECT_EQ(cgroup_cpu_dir(v1_cgroup, v1_mounts, CgroupVersion::V1), "/sys/fs/cgroup/cpu,cpuacct");
  EXPECT_EQ(cgroup_cpu_dir(v1_cgroup, v1_mounts, CgroupVersion::V2), std::nullopt);

  // Blanks in a mount point are escaped as \040.
  const char* escaped = "24 29 0:22 / /mnt/cg\\040root rw - cgroup2 cgroup2 rw\n";
  EXPECT_EQ(cgroup_cpu_dir("0::/a\n", escaped, CgroupVersion::V2), "/mnt/cg root/a");
}

// Pins the calling thread to the given processors until destroyed.
class PinnedThread {
 public:
  explicit PinnedThread(const std::vector<int>& cpus) {
    EXPECT_EQ(::sched_getaffinity(0, sizeof saved_, &saved_), 0);
    cpu_set_t mask;
    CPU_ZERO(&mask);
    for (const int cpu : cpus) CPU_SET(cpu, &mask);
    EXPECT_EQ(::sched_setaffinity(0, sizeof mask, &mask), 0);
  }
  // A copy would restore the mask a second time, perhaps after another object had changed it.
  PinnedThread(const PinnedThread&) = delete;
  PinnedThread& operator=(const PinnedThread&) = delete;
  ~PinnedThread() { ::sched_setaffinity(0, sizeof saved_, &saved_); }

 private:
  cpu_set_t saved_;
};

TEST(CpuCount, WithoutACgroupLimitTheAffinityMaskDecides) {
  if (cgroup_cpu_limit()) GTEST_SKIP() << "this process's cgroup limits its CPUs, and that limit comes first";
  cpu_set_t mask;
  ASSERT_EQ(::sched_getaffinity(0, sizeof mask, &mask), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &mask)) allowed.push_back(cpu);
  }
  ASSERT_FALSE(allowed.empty());
  {
    const PinnedThread pinned({allowed.front()});
    EXPECT_EQ(available_cpus(), 1u);
  }
  if (allowed.size() >= 2) {
    const PinnedThread pinned({allowed[0], allowed[1]});
    EXPECT_EQ(available_cpus(), 2u);
  }
  // Both pins have ended by now, so the full starting mask counts again.
  EXPECT_EQ(available_cpus(), allowed.size());
}

}  // namespace
}  // namespace velmark
