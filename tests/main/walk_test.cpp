/*
 * Builds small directory trees in a temporary directory and checks which entries a walk reports,
 * at what depth and with what file type. The walk hands entries to a callback; the helpers gather
 * them and turn them into "depth path" lines that matchers can compare. Separate tests cover
 * links, directories that cannot be listed, the check made on a root, and the choice of readme
 * files by name.
 */
#include "main/walk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/velmark_run.h"

namespace velmark {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TempDir;
using ::testing::UnorderedElementsAre;
using testing::write_tree;

// Keeps the entries in the order the walk reported them, which the depth-first check relies on. No
// error callback is given, so directories that fail to list leave no trace in the result.
std::vector<WalkEntry> walk_all(const fs::path& root) {
  std::vector<WalkEntry> entries;
  walk(root, [&](WalkEntry entry) { entries.push_back(std::move(entry)); });
  return entries;
}

// "depth path" for each entry, paths relative to `base`.
std::vector<std::string> described(const std::vector<WalkEntry>& entries, const fs::path& base) {
  std::vector<std::string> out;
  for (const auto& e : entries)
    out.push_back(std::to_string(e.depth) + " " + e.path.lexically_relative(base).string());
  return out;
}

// The root has depth 0 and entries are reported down to depth 2. That is why "root/a/x" is
// expected while "root/a/x/deeper", at depth 3, is not.
TEST(Walk, ListsRootAndTwoLevelsDepthFirst) {
  TempDir dir;
  write_tree(dir.path(), {{"root/a/x/deeper/README.md", ""}, {"root/a/README.md", ""}, {"root/b", ""}});
  const auto entries = walk_all(dir.path() / "root");
  const auto lines = described(entries, dir.path());
  // Siblings come in whatever order the file system lists them, so the lines are compared as a
  // set.
  EXPECT_THAT(lines,
              UnorderedElementsAre("0 root", "1 root/a", "2 root/a/x", "2 root/a/README.md", "1 root/b"));
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0].file_type, FileType::Directory);
  // Depth first: the entries of «a» come right after «a».
  const auto a = std::find(lines.begin(), lines.end(), "1 root/a") - lines.begin();
  const auto b = std::find(lines.begin(), lines.end(), "1 root/b") - lines.begin();
  // "root/a" has two entries below it. If it comes before "root/b", those two must stand between
  // them, as with a at 1 and b at 4; otherwise "root/b" comes first.
  EXPECT_TRUE(b == a + 3 || b < a) << ::testing::PrintToString(lines);
}

TEST(Walk, RootFileIsTheOnlyEntryAndMissingRootYieldsNothing) {
  TempDir dir;
  write_tree(dir.path(), {{"docs/README.md", "x"}});
  const auto entries = walk_all(dir.path() / "docs/README.md");
  // An assertion that stops the test, since the lines below index the first entry.
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].depth, 0);
  EXPECT_EQ(entries[0].file_type, FileType::Regular);
  EXPECT_TRUE(is_readme(entries[0]));
  EXPECT_THAT(walk_all(dir.path() / "missing"), IsEmpty());
}

// A link met inside the tree is reported but not entered, while a link given as the root is
// entered. Both links point to the same directory, so the difference comes from their position
// alone.
TEST(Walk, FollowsOnlyARootLink) {
  TempDir dir;
  write_tree(dir.path(), {{"target/README.md", ""}});
  fs::create_directories(dir.path() / "tree");
  fs::create_directory_symlink(dir.path() / "target", dir.path() / "tree/link");
  fs::create_directory_symlink(dir.path() / "target", dir.path() / "rootlink");

  const auto inside = walk_all(dir.path() / "tree");
  EXPECT_THAT(described(inside, dir.path()), ElementsAre("0 tree", "1 tree/link"));
  EXPECT_EQ(inside[1].file_type, FileType::Symlink);

  const auto rooted = walk_all(dir.path() / "rootlink");
  EXPECT_THAT(described(rooted, dir.path()), ElementsAre("0 rootlink", "1 rootlink/README.md"));
  // Even when the root link is followed, its entry keeps the type of the link and not of its
  // target.
  EXPECT_EQ(rooted[0].file_type, FileType::Symlink);
}

TEST(Walk, PassesOnDirectoriesThatCannotBeListed) {
  if (::geteuid() == 0)
    GTEST_SKIP() << "permissions do not bind the superuser (ctest runs this test again as user nobody)";
  TempDir dir;
  write_tree(dir.path(), {{"root/locked/README.md", ""}, {"root/open/README.md", ""}});
  ::chmod((dir.path() / "root/locked").c_str(), 0);
  std::vector<std::string> unlistable;
  std::vector<WalkEntry> entries;
  // The second callback receives each directory that cannot be listed, with the error, and the
  // walk then carries on with the rest.
  walk(
      dir.path() / "root", [&](WalkEntry entry) { entries.push_back(std::move(entry)); },
      [&](const fs::path& path, const Error& error) {
        unlistable.push_back(path.lexically_relative(dir.path()).string() + " " + error.debug);
      });
  // This has to run while the mode is still 0. The mode is put back before the first assertion, so
  // a failing check cannot leave the directory locked.
  const auto root_check = check_walk_root(dir.path() / "root/locked");
  ::chmod((dir.path() / "root/locked").c_str(), 0755);
  // The locked directory itself is still an entry, because its name comes from listing its parent;
  // just its contents are absent.
  EXPECT_THAT(described(entries, dir.path()),
              UnorderedElementsAre("0 root", "1 root/locked", "1 root/open", "2 root/open/README.md"));
  EXPECT_THAT(
      unlistable,
      ElementsAre("root/locked Os { code: 13, kind: PermissionDenied, message: \"Permission denied\" }"));
  ASSERT_FALSE(root_check.ok());
  EXPECT_EQ(root_check.error().debug, os_error(EACCES).debug);
}

// The check follows links to their target, so a dangling link fails like a missing path. A walk of
// a missing root, by contrast, reports nothing at all.
TEST(Walk, RootCheckFollowsLinksAndAcceptsFiles) {
  TempDir dir;
  write_tree(dir.path(), {{"tree/README.md", ""}, {"file", ""}});
  fs::create_symlink("nowhere", dir.path() / "dangling");
  fs::create_directory_symlink(dir.path() / "tree", dir.path() / "link");
  EXPECT_TRUE(check_walk_root(dir.path() / "tree").ok());
  EXPECT_TRUE(check_walk_root(dir.path() / "link").ok());
  EXPECT_TRUE(check_walk_root(dir.path() / "file").ok());
  // "file/below" fails for a different reason than the others, since a regular file stands where a
  // directory is needed. The test therefore asks for an operating system error without fixing its
  // code.
  for (const char* missing : {"dangling", "missing", "file/below"}) {
    const auto check = check_walk_root(dir.path() / missing);
    ASSERT_FALSE(check.ok()) << missing;
    EXPECT_THAT(check.error().debug, ::testing::StartsWith("Os { code: ")) << missing;
  }
}

// The last component has to equal the name exactly, case included. "README.md/.." ends in "..", so
// it is not selected even though the name occurs in the path.
TEST(IsReadme, MatchesTheExactFileName) {
  const struct {
    const char* path;
    bool selected;
  } cases[] = {
      {"lists/README.md", true},        {"README.md", true},   {"lists/readme.md", false},
      {"lists/README.markdown", false}, {".", false},          {"/", false},
      {"README.md/..", false},          {"xREADME.md", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_readme(WalkEntry{c.path, 1, FileType::Regular}), c.selected) << c.path;
}

}  // namespace
}  // namespace velmark
