// Runs on file systems made from image files (see image_filesystem.h), the way a
// user meets them: an output directory on exFAT, which folds case and has no
// O_TMPFILE, and an input tree on ext4 made without d_type, read by a user who
// may list a directory but not search it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/magic.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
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

  const LockedTreeRun tmpfs = run_on_locked_tree("/dev/shm", 61201);
  const LockedTreeRun untyped = run_on_locked_tree(ext4.mount_point(), 61202);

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

TEST(ImageFilesystems, OutputDirectoryThatFoldsCaseLosesNoReadmeWithoutAWord) {
  // READMEs whose output names differ only in case are one name on exFAT: the first
  // in walk order keeps it, in every run, and the others say which one did.
  TempDir image_dir;
  FaultTree tree;
  ImageFilesystem exfat(ImageFilesystem::Kind::ExFat, image_dir.path(), tree.output());
  SKIP_UNLESS_MOUNTED(exfat);
  add_good_readmes(tree);
  const std::vector<std::string> variants = {"Chess", "chess", "CHESS", "cHess", "chesS"};
  for (const std::string& variant : variants) tree.add_readme(variant, sample_readme(variant));

  std::string first;
  for (int run_number = 1; run_number <= 2; ++run_number) {
    SCOPED_TRACE("run " + std::to_string(run_number));  // the second replaces the outputs of the first
    const VelmarkRun run = tree.run();
    EXPECT_EQ(run.status, 1);
    const ParsedReports parsed = parse_reports(run.err);
    EXPECT_EQ(parsed.stray, "") << run.err;
    ASSERT_EQ(parsed.reports.size(), variants.size() - 1) << run.err;
    std::vector<std::string> unreported = variants;
    for (const Report& report : parsed.reports) {
      EXPECT_EQ(report.thread, "main");
      const std::string variant = report.subject.substr(std::string("README: in/").size(), 5);
      unreported.erase(std::remove(unreported.begin(), unreported.end(), variant), unreported.end());
    }
    ASSERT_EQ(unreported.size(), 1u) << run.err;
    if (first.empty()) first = unreported[0];
    EXPECT_EQ(unreported[0], first);
    for (const Report& report : parsed.reports) {
      EXPECT_EQ(report.message, "Output name already taken by: in/" + first + "/README.md");
    }
    expect_good_outputs(tree, {"alpha", "beta", first});
    EXPECT_EQ(read_text_file(tree.output() / first), tree.expected(sample_readme(first)));
  }
}

TEST(ImageFilesystems, ReadmeInAnOutputDirectoryThatFoldsCaseIsNeverReplaced) {
  // With the output directory inside the input tree, an output named «readme.md»
  // reaches the input README.md there.
  TempDir image_dir;
  ImageFilesystem exfat(ImageFilesystem::Kind::ExFat, image_dir.path());
  SKIP_UNLESS_MOUNTED(exfat);
  FaultTree tree(exfat.mount_point());
  tree.add_readme("sub", sample_readme("Sub"));
  tree.add_readme("readme.md", sample_readme("Lower"));

  const VelmarkRun run = run_velmark({"in", "-o", "in/sub"}, tree.options());
  EXPECT_EQ(run.status, 1);
  const ParsedReports parsed = parse_reports(run.err);
  EXPECT_EQ(parsed.stray, "") << run.err;
  ASSERT_EQ(parsed.reports.size(), 1u) << run.err;
  EXPECT_EQ(parsed.reports[0].message, "Output name not allowed: README.md");
  EXPECT_EQ(parsed.reports[0].subject, "README: in/readme.md/README.md");
  EXPECT_EQ(read_text_file(tree.input() / "sub" / "README.md"), sample_readme("Sub"));
  EXPECT_EQ(list_names(tree.input() / "sub"), (std::vector<std::string>{"README.md", "sub"}));
}

TEST(ImageFilesystems, WhatSigkillLeavesIsSweptByTheNextRun) {
  // exFAT has no O_TMPFILE: every output is written under a temporary name, which a
  // run killed outright leaves behind.
  TempDir image_dir;
  FaultTree tree;
  ImageFilesystem exfat(ImageFilesystem::Kind::ExFat, image_dir.path(), tree.output());
  SKIP_UNLESS_MOUNTED(exfat);
  const std::string big = big_readme();
  add_big_readmes(tree, big, 6);
  // A kill can land just after the temporaries it was aimed at were put in place:
  // the run is then tried again.
  Interrupted killed;
  for (int attempt = 0; attempt < 5 && (!killed.caught_writing || temp_names(tree.output()).empty());
       ++attempt) {
    killed = interrupt_while_writing(tree, "exec \"$VELMARK\" in -o out", SIGKILL);
  }
  ASSERT_TRUE(killed.caught_writing) << "the run was not caught writing";
  ASSERT_THAT(temp_names(tree.output()), ::testing::Not(::testing::IsEmpty()));

  const VelmarkRun next = tree.run();
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(next.err, "");
  expect_whole_or_old(tree, tree.expected(big));
  EXPECT_EQ(list_names(tree.output()),
            (std::vector<std::string>{"big0", "big1", "big2", "big3", "big4", "big5"}));
}

TEST(ImageFilesystems, ConcurrentRunsIntoOneDirectoryKeepEachOthersTemporaries) {
  // Each run sweeps the directory as it starts, while the others are writing: a
  // live writer's temporary file must stay.
  TempDir image_dir;
  FaultTree tree;
  ImageFilesystem exfat(ImageFilesystem::Kind::ExFat, image_dir.path(), tree.output());
  SKIP_UNLESS_MOUNTED(exfat);
  std::string medium = "# Medium\n\n";
  while (medium.size() < 256 * 1024) medium += "Some **text** with `code` to write, line after line.\n";
  add_big_readmes(tree, medium, 12);
  const VelmarkRun runs = run_in_shell(
      tree,
      "for i in 1 2 3; do (\"$VELMARK\" in -o out 2>err$i; echo $? >status$i) & sleep 0.05; done; wait; "
      "cat status1 status2 status3 err1 err2 err3");
  EXPECT_EQ(runs.out, "0\n0\n0\n");
  expect_whole_or_old(tree, tree.expected(medium));
  EXPECT_EQ(list_names(tree.output()).size(), 12u);
}

}  // namespace
}  // namespace velmark::testing
