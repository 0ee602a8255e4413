// File systems made from image files and mounted for one test, as a user meets them
// on a USB stick or an old partition:
//   - exFAT through exfat-fuse on a loop device: it folds case, and it has neither
//     O_TMPFILE nor hard links, so outputs go through named temporary files;
//   - ext4 made without its filetype feature, whose listings leave every type
//     unknown (DT_UNKNOWN): on a loop device, or through fuse2fs where there are
//     none.
// Making and mounting needs root; a mount that cannot be made says why (`why_not`),
// for the test to skip with.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/terminal.h"

namespace velmark::testing {

class ImageFilesystem {
 public:
  enum class Kind { ExFat, Ext4WithoutFiletype };

  // Makes the image in `dir` and mounts it on `mount_point` (made when missing;
  // `dir`/mnt by default), open to every user.
  ImageFilesystem(Kind kind, const std::filesystem::path& dir) : ImageFilesystem(kind, dir, dir / "mnt") {}
  ImageFilesystem(Kind kind, const std::filesystem::path& dir, const std::filesystem::path& mount_point)
      : image_(dir / "image"), mount_point_(mount_point) {
    if (::geteuid() != 0) {
      why_not_ = "making and mounting a file system from an image file needs root";
      return;
    }
    std::filesystem::create_directories(mount_point_);
    // Other users reach the mount point through `dir`.
    std::filesystem::permissions(dir,
                                 std::filesystem::perms::others_exec | std::filesystem::perms::group_exec,
                                 std::filesystem::perm_options::add);
    if (!tool({"/usr/bin/truncate", "-s", "256M", image_.string()})) return;
    if (kind == Kind::ExFat) {
      mount_exfat();
    } else {
      mount_ext4_without_filetype();
    }
    if (!mounted_) return;
    std::filesystem::permissions(mount_point_, std::filesystem::perms::all);
    if (kind == Kind::Ext4WithoutFiletype && !listing_leaves_types_open()) {
      why_not_ = how_ + " gives entries' types in its listings after all";
    }
  }

  ImageFilesystem(const ImageFilesystem&) = delete;
  ImageFilesystem& operator=(const ImageFilesystem&) = delete;

  ~ImageFilesystem() {
    if (mounted_) {
      std::error_code ignored;
      for (const auto& entry : std::filesystem::directory_iterator(mount_point_, ignored)) {
        std::filesystem::remove_all(entry.path(), ignored);
      }
      static_cast<void>(run({"/usr/bin/umount", mount_point_.string()}));
    }
    if (!loop_device_.empty()) static_cast<void>(run({"/usr/sbin/losetup", "-d", loop_device_}));
  }

  // Why the file system could not be mounted, or nothing.
  [[nodiscard]] const std::optional<std::string>& why_not() const { return why_not_; }
  [[nodiscard]] const std::filesystem::path& mount_point() const { return mount_point_; }
  // How it was mounted, for the test's record: «ext4 on a loop device», «fuse2fs».
  [[nodiscard]] const std::string& how() const { return how_; }

 private:
  struct ToolRun {
    int status;
    std::string output;
  };

  static ToolRun run(const std::vector<std::string>& argv) {
    const test_terminal::ChildResult child = test_terminal::run_command(test_terminal::detached(), argv);
    return {child.exit_status, child.output + child.error_output};
  }

  // Runs a step that must succeed; on failure says why, and false.
  bool tool(const std::vector<std::string>& argv) {
    if (::access(argv[0].c_str(), X_OK) != 0) {
      why_not_ = argv[0] + " is not installed (tools/install-deps.sh installs it)";
      return false;
    }
    const ToolRun result = run(argv);
    if (result.status != 0) {
      why_not_ = argv[0] + " failed (status " + std::to_string(result.status) + "): " + result.output;
      return false;
    }
    return true;
  }

  // A loop device for the image, or none (the reason in why_not_).
  bool attach_loop_device() {
    if (::access("/usr/sbin/losetup", X_OK) != 0) {
      why_not_ = "losetup is not installed";
      return false;
    }
    const ToolRun attached = run({"/usr/sbin/losetup", "-f", "--show", image_.string()});
    if (attached.status != 0 || attached.output.rfind("/dev/", 0) != 0) {
      why_not_ = "no loop device: " + attached.output;
      return false;
    }
    loop_device_ = attached.output.substr(0, attached.output.find('\n'));
    return true;
  }

  void mount_exfat() {
    if (!tool({"/usr/sbin/mkfs.exfat", image_.string()})) return;
    // exfat-fuse reads only block devices.
    if (!attach_loop_device()) return;
    if (!tool({"/usr/sbin/mount.exfat-fuse", loop_device_, mount_point_.string(), "-o", "umask=0"})) return;
    mounted_ = true;
    how_ = "exFAT through exfat-fuse on a loop device";
  }

  void mount_ext4_without_filetype() {
    if (!tool({"/usr/sbin/mkfs.ext4", "-q", "-F", "-O", "^filetype", image_.string()})) return;
    const ToolRun loop = run({"/usr/bin/mount", "-o", "loop", image_.string(), mount_point_.string()});
    if (loop.status == 0) {
      mounted_ = true;
      how_ = "ext4 without filetype on a loop device";
      return;
    }
    // No loop devices (a container without them): the same image through FUSE, with
    // the kernel checking permissions as it does for ext4 itself.
    if (!tool({"/usr/bin/fuse2fs", image_.string(), mount_point_.string(), "-o",
               "allow_other,default_permissions"})) {
      *why_not_ += " (and the loop mount failed: " + loop.output + ")";
      return;
    }
    mounted_ = true;
    how_ = "ext4 without filetype through fuse2fs";
  }

  bool listing_leaves_types_open() const {
    const std::filesystem::path probe = mount_point_ / "probe";
    test_terminal::write_text_file(probe, "");
    bool unknown = false;
    if (DIR* dir = ::opendir(mount_point_.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        if (std::string(entry->d_name) == "probe") unknown = entry->d_type == DT_UNKNOWN;
      }
      ::closedir(dir);
    }
    std::filesystem::remove(probe);
    return unknown;
  }

  std::filesystem::path image_;
  std::filesystem::path mount_point_;
  std::string loop_device_;
  bool mounted_ = false;
  std::string how_;
  std::optional<std::string> why_not_;
};

}  // namespace velmark::testing
