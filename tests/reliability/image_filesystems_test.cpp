// Runs on file systems made from image files (see image_filesystem.h), the way a
// user meets them: an output directory on exFAT, which folds case and has no
// O_TMPFILE, and an input tree on ext4 made without d_type, read by a user who
// may list a directory but not search it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "reliability/fault_helpers.h"
#include "reliability/image_filesystem.h"

namespace velmark::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;

#define SKIP_UNLESS_MOUNTED(filesystem)                                  \
  do {                                                                   \
    if ((filesystem).why_not()) GTEST_SKIP() << *(filesystem).why_not(); \
    std::cout << "[ mounted  ] " << (filesystem).how() << "\n";          \
  } while (false)

const std::string DENIED = "Os { code: 13, kind: PermissionDenied, message: \"Permission denied\" }";

struct LockedTreeRun {
  VelmarkRun run;
  std::vector<std::string> outputs;
  std::map<std::string, std::string> main_reports;    // subject → message
  std::map<std::string, std::string> worker_reports;  // subject → message
};

// The input directory may be listed but not searched; it holds a README, a
// directory with a README, and a file. Run as the user `uid`.
LockedTreeRun run_on_locked_tree(const fs::path& parent, uid_t uid) {
  FaultTree tree(parent);
  write_tree(tree.input(), {{"README.md", sample_readme("Locked")},
                            {"sub/README.md", sample_readme("Sub")},
                            {"notes.txt", "notes\n"}});
  open_up(tree);
  LockedTreeRun result;
  if (const auto why = user_run_impossible(tree, uid)) {
    ADD_FAILURE() << *why;
    return result;
  }
  fs::permissions(tree.input(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  result.run = run_as_user(tree, uid, {VELMARK_BINARY, "in", "-o", "out"}, test_terminal::detached());
  fs::permissions(tree.input(), fs::perms::all);
  result.outputs = list_names(tree.output());
  const ParsedReports parsed = parse_reports(result.run.err);
  EXPECT_EQ(parsed.stray, "") << result.run.err;
  for (const Report& report : parsed.reports) {
    (report.thread == "main" ? result.main_reports : result.worker_reports)[report.subject] = report.message;
  }
  return result;
}

TEST(ImageFilesystems, ListingWithoutTypesSelectsWhatTmpfsSelects) {
  // The same tree on tmpfs, whose listings give every type, and on ext4 without
  // them, each run by a user of its own: root would search the directory anyway.
  struct statfs shm {};
  if (::statfs("/dev/shm", &shm) != 0 || shm.f_type != TMPFS_MAGIC)
    GTEST_SKIP() << "/dev/shm is not a tmpfs here";
  TempDir image_dir;
  ImageFilesystem ext4(ImageFilesystem::Kind::Ext4WithoutFiletype, image_dir.path());
  SKIP_UNLESS_MOUNTED(ext4);

  const LockedTreeRun tmpfs = run_on_locked_tree("/dev/shm", 47201);
  const LockedTreeRun untyped = run_on_locked_tree(ext4.mount_point(), 47202);

  for (const LockedTreeRun* run : {&tmpfs, &untyped}) {
    SCOPED_TRACE(run == &tmpfs ? "tmpfs" : ext4.how());
    EXPECT_EQ(run->run.status, 1);
    EXPECT_EQ(run->outputs, std::vector<std::string>{});
    // The README is selected and says why it was not read.
    EXPECT_EQ(run->worker_reports,
              (std::map<std::string, std::string>{{"README: in/README.md", UNEXPECTED + DENIED}}));
  }
  // Where the listing says that sub is a directory, sub is the one that cannot be
  // listed; where it does not, the input directory is, once.
  EXPECT_EQ(tmpfs.main_reports,
            (std::map<std::string, std::string>{{"Path: in/sub", "Could not list directory: " + DENIED}}));
  EXPECT_EQ(untyped.main_reports,
            (std::map<std::string, std::string>{{"Path: in", "Could not list directory: " + DENIED}}));
}

}  // namespace
}  // namespace velmark::testing
