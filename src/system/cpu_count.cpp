/*
 * Turns kernel text files and two system calls into one processor count. For a cgroup version, the
 * process's path from /proc/self/cgroup is joined to the matching mount from /proc/self/mountinfo,
 * and the control files in that directory are parsed and divided into a limit. A step that finds
 * nothing usable yields an empty optional, which passes up through the callers until
 * available_cpus() moves on to its next source. No state is kept between calls, so each call reads
 * the files again.
 */
#include "system/cpu_count.h"

#include <sched.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace velmark {

namespace {

// Kernel files end in a newline, which parse_integer() would otherwise reject as trailing text.
// Text made only of blanks gives an empty view.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\n");
  return text.substr(first, last - first + 1);
}

std::optional<long long> parse_integer(std::string_view text) {
  text = trim(text);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number: empty text, "max", "12x" and values too large for long long
  // all give none. A minus sign is accepted, so "-1" parses and is turned down later by
  // limit_from().
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Rounds up, so a positive quota gives at least 1: a quota of 50000 over 100000 is 149999 / 100000
// = 1. Requiring a positive period also keeps the division from dividing by zero.
std::optional<std::size_t> limit_from(std::optional<long long> quota, std::optional<long long> period) {
  if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
  return static_cast<std::size_t>((*quota + *period - 1) / *period);
}

// Empty parts are kept, so n separators give n + 1 parts and empty text gives one empty part. The
// parts are views into `text`, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Compares whole tokens, so "cpuset" or "cpuacct" does not pass for "cpu".
bool contains_token(std::string_view list, std::string_view token) {
  for (const auto part : split(list, ',')) {
    if (part == token) return true;
  }
  return false;
}

// Mount points in mountinfo escape blanks and a few other bytes as \ooo.
std::string unescape_octal(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The bound keeps all three digits inside the text. For "\040" the value is 4 * 8 + 0 = 32, a
    // blank; a backslash without three octal digits after it is copied unchanged.
    if (text[i] == '\\' && i + 3 < text.size()) {
      int value = 0;
      bool octal = true;
      for (std::size_t k = 1; k <= 3; ++k) {
        const char c = text[i + k];
        if (c < '0' || c > '7') octal = false;
        value = value * 8 + (c - '0');
      }
      if (octal) {
        out += static_cast<char>(value);
        // Skips the digits; the loop's own step passes the backslash.
        i += 3;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// The cgroup path of the process in the hierarchy of `version` (for v1, the one
// carrying the "cpu" controller).
std::optional<std::string_view> own_cgroup_path(std::string_view proc_cgroup, CgroupVersion version) {
  for (const auto line : split(proc_cgroup, '\n')) {
    // Lines read ID:CONTROLLERS:PATH. Only the first two colons divide the line, so a path may
    // contain colons itself. The v2 line has ID 0 and no controllers, as in "0::/jobs/a".
    const auto first = line.find(':');
    const auto second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const auto controllers = line.substr(first + 1, second - first - 1);
    const auto path = line.substr(second + 1);
    if (version == CgroupVersion::V2 && line.substr(0, first) == "0" && controllers.empty()) return path;
    if (version == CgroupVersion::V1 && contains_token(controllers, "cpu")) return path;
  }
  return std::nullopt;
}

struct CgroupMount {
  std::string root;         // the path inside the hierarchy that is mounted
  std::string mount_point;  // where it is mounted
};

std::optional<CgroupMount> find_mount(std::string_view mountinfo, CgroupVersion version) {
  for (const auto line : split(mountinfo, '\n')) {
    const auto fields = split(line, ' ');
    std::size_t dash = 0;
    while (dash < fields.size() && fields[dash] != "-") ++dash;
    // A varying number of optional fields precedes the "-", so the fields after it are found
    // relative to it, while root and mount point stand at fixed places before it. Without a "-",
    // `dash` equals the field count and the line is skipped, as is the empty part after the last
    // newline.
    if (dash < 6 || dash + 1 >= fields.size()) continue;
    const auto fs_type = fields[dash + 1];
    const auto super_options = dash + 3 < fields.size() ? fields[dash + 3] : std::string_view();
    const bool wanted = version == CgroupVersion::V2
                            ? fs_type == "cgroup2"
                            : fs_type == "cgroup" && contains_token(super_options, "cpu");
    if (wanted) return CgroupMount{unescape_octal(fields[3]), unescape_octal(fields[4])};
  }
  return std::nullopt;
}

std::optional<std::string> read_small_file(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  // Reads up to end of file rather than by size, since files under /proc report a size of 0.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<std::size_t> limit_in_dir(const std::string& dir, CgroupVersion version) {
  if (version == CgroupVersion::V2) {
    const auto cpu_max = read_small_file(dir + "/cpu.max");
    return cpu_max ? cpu_limit_from_cpu_max(*cpu_max) : std::nullopt;
  }
  const auto quota = read_small_file(dir + "/cpu.cfs_quota_us");
  const auto period = read_small_file(dir + "/cpu.cfs_period_us");
  return quota && period ? cpu_limit_from_cfs(*quota, *period) : std::nullopt;
}

std::optional<std::size_t> cgroup_cpu_limit(CgroupVersion version) {
  const auto proc_cgroup = read_small_file("/proc/self/cgroup");
  const auto mountinfo = read_small_file("/proc/self/mountinfo");
  if (!proc_cgroup || !mountinfo) return std::nullopt;
  const auto dir = cgroup_cpu_dir(*proc_cgroup, *mountinfo, version);
  return dir ? limit_in_dir(*dir, version) : std::nullopt;
}

}  // namespace

std::optional<std::size_t> cpu_limit_from_cpu_max(std::string_view contents) {
  // Only the first line counts, and it must hold a quota and a period with a blank between them.
  const auto line = trim(contents.substr(0, contents.find('\n')));
  const auto blank = line.find(' ');
  if (blank == std::string_view::npos) return std::nullopt;
  const auto quota = line.substr(0, blank);
  if (quota == "max") return std::nullopt;
  return limit_from(parse_integer(quota), parse_integer(line.substr(blank + 1)));
}

std::optional<std::size_t> cpu_limit_from_cfs(std::string_view quota, std::string_view period) {
  return limit_from(parse_integer(quota), parse_integer(period));
}

std::optional<std::string> cgroup_cpu_dir(std::string_view proc_cgroup, std::string_view mountinfo,
                                          CgroupVersion version) {
  const auto path = own_cgroup_path(proc_cgroup, version);
  const auto mount = find_mount(mountinfo, version);
  if (!path || !mount) return std::nullopt;
  std::string_view relative = *path;
  // A mount of a sub-tree (as in a container) shows the process's path below it.
  if (mount->root != "/") {
    // With root "/box" mounted at "/cg", the path "/box/job" becomes "/cg/job". A path outside the
    // mounted sub-tree cannot be reached through this mount, so there is no directory to give.
    if (relative.substr(0, mount->root.size()) != mount->root) return std::nullopt;
    relative.remove_prefix(mount->root.size());
  }
  while (!relative.empty() && relative.back() == '/') relative.remove_suffix(1);
  // Turns down a root that matched only part of a name: root "/box" against path "/boxes" leaves
  // "es". An empty remainder is fine and means the mount point itself.
  if (!relative.empty() && relative.front() != '/') return std::nullopt;
  return mount->mount_point + std::string(relative);
}

std::optional<std::size_t> cgroup_cpu_limit() {
  // Both hierarchies can be mounted at once with the cpu controller in v1, so finding no limit in
  // v2 does not end the search.
  for (const auto version : {CgroupVersion::V2, CgroupVersion::V1}) {
    const auto limit = cgroup_cpu_limit(version);
    if (limit && *limit > 0) return limit;
  }
  return std::nullopt;
}

std::size_t available_cpus() {
  if (const auto limit = cgroup_cpu_limit()) return *limit;
  cpu_set_t mask;
  CPU_ZERO(&mask);
  // Fails where the kernel's mask is larger than cpu_set_t; the online count below then serves
  // instead.
  if (::sched_getaffinity(0, sizeof(mask), &mask) == 0) {
    const int count = CPU_COUNT(&mask);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::size_t>(online) : 1;
}

}  // namespace velmark
