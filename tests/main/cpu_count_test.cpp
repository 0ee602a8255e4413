/*
 * Checks how a CPU limit is derived from cgroup text, passed in as strings so that no real cgroup
 * is needed. One group turns quota and period into a whole number of CPUs, another finds the
 * directory holding those files, and the last asks the running machine.
 */
#include "main/cpu_count.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmark {
namespace {

TEST(CpuCount, CgroupV2CpuMaxRoundsUp) {
  // 150000 / 100000 is 1.5 and rounds up to 2; exactly 2.0 stays 2.
  EXPECT_EQ(cpu_limit_from_cpu_max("150000 100000\n"), 2u);
  EXPECT_EQ(cpu_limit_from_cpu_max("200000 100000"), 2u);
  EXPECT_EQ(cpu_limit_from_cpu_max("50000 100000\n"), 1u);
  EXPECT_EQ(cpu_limit_from_cpu_max("max 100000\n"), std::nullopt);
  EXPECT_EQ(cpu_limit_from_cpu_max(""), std::nullopt);
  EXPECT_EQ(cpu_limit_from_cpu_max("garbage"), std::nullopt);
  // A period of zero gives no limit instead of a division by zero.
  EXPECT_EQ(cpu_limit_from_cpu_max("100 0"), std::nullopt);
}

TEST(CpuCount, CgroupV1QuotaOverPeriod) {
  EXPECT_EQ(cpu_limit_from_cfs("250000\n", "100000\n"), 3u);
  // In cgroup v1 a quota of -1 means unlimited.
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
  // The mount's root, /docker/abc, equals the process's cgroup path, so nothing is appended to the
  // mount point.
  EXPECT_EQ(cgroup_cpu_dir(v1_cgroup, v1_mounts, CgroupVersion::V1), "/sys/fs/cgroup/cpu,cpuacct");
  EXPECT_EQ(cgroup_cpu_dir(v1_cgroup, v1_mounts, CgroupVersion::V2), std::nullopt);

  // Blanks in a mount point are escaped as \040.
  const char* escaped = "24 29 0:22 / /mnt/cg\\040root rw - cgroup2 cgroup2 rw\n";
  EXPECT_EQ(cgroup_cpu_dir("0::/a\n", escaped, CgroupVersion::V2), "/mnt/cg root/a");
}

TEST(CpuCount, AlwaysAtLeastOne) { EXPECT_GE(available_cpus(), 1u); }

}  // namespace
}  // namespace velmark
