/*
 * Checks that an output file shows up under its name complete or not at all. Text goes into a
 * staged file, and commit() then gives it the target name; destroying the object without a commit
 * drops the text. The whole suite runs once for each way of staging, with and without a temporary
 * name, and both must behave alike except for what the directory shows before the commit. Most
 * tests therefore end by listing the directory, which exposes leftover temporary files.
 */
#include "system/output_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/velmark_run.h"

namespace velmark {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::list_names;
using testing::read_text_file;
using ::testing::SizeIs;
using testing::TempDir;
using testing::write_text_file;

// On failure the result has bits above 0777, which a successful call masks off, so a missing file
// can never match an expected mode.
mode_t mode_of(const fs::path& path) {
  struct stat status;
  if (::stat(path.c_str(), &status) != 0) return 07777;
  return status.st_mode & 0777;
}

// Sets the umask for one scope.
class Umask {
 public:
  // umask() cannot be read without being set, so the one call installs the new mask and yields the
  // old one. The mask belongs to the whole process, hence the restoring destructor.
  explicit Umask(mode_t mask) : old_(::umask(mask)) {}
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;
  ~Umask() { ::umask(old_); }

 private:
  mode_t old_;
};

class OutputFileTest : public ::testing::TestWithParam<OutputStaging> {
 protected:
  // Throws on failure because a gtest ASSERT needs a function that returns void; gtest reports the
  // exception as a failure of the running test.
  OutputFile open(const fs::path& path) {
    Result<OutputFile> opened = OutputFile::open(path.string(), GetParam());
    if (!opened.ok()) throw std::runtime_error(opened.error().debug);
    // Confirms that the staging asked for is the one in use. Otherwise a fallback from unnamed to
    // named staging would let both rounds test the same path.
    EXPECT_EQ(opened.value().staged_under_a_name(), GetParam() == OutputStaging::Named);
    return std::move(opened.value());
  }

  TempDir dir_;
};

TEST_P(OutputFileTest, PiecesAppearWholeOnlyAtCommit) {
  const Umask mask(022);
  const fs::path target = dir_.path() / "out";
  OutputFile file = open(target);
  for (const char* piece : {"first ", "", "second\n", "third"}) ASSERT_TRUE(file.write(piece).ok());
  EXPECT_FALSE(fs::exists(target));
  // Unnamed staging shows no name at all; the fallback shows its temporary file.
  EXPECT_THAT(list_names(dir_.path()), SizeIs(GetParam() == OutputStaging::Named ? 1 : 0));

  ASSERT_TRUE(file.commit().ok());
  EXPECT_EQ(read_text_file(target), "first second\nthird");
  EXPECT_THAT(list_names(dir_.path()), ElementsAre("out"));
  // A new file gets 0666 less the umask: 0666 without 022 is 0644.
  EXPECT_EQ(mode_of(target), 0644u);
}

TEST_P(OutputFileTest, UncommittedFileIsDiscarded) {
  write_text_file(dir_.path() / "kept", "old\n");
  {
    // One target is new and one replaces a file, as giving up must leave the first name absent and
    // the second with its old text. Both objects are destroyed at the end of this block without a
    // commit.
    OutputFile fresh = open(dir_.path() / "fresh");
    OutputFile replacing = open(dir_.path() / "kept");
    ASSERT_TRUE(fresh.write("never seen").ok());
    ASSERT_TRUE(replacing.write("never seen").ok());
  }
  EXPECT_THAT(list_names(dir_.path()), ElementsAre("kept"));
  EXPECT_EQ(read_text_file(dir_.path() / "kept"), "old\n");
}

TEST_P(OutputFileTest, ReplacementKeepsTheOldPermissionBits) {
  struct Case {
    mode_t old_mode;
    mode_t mask;
  };
  // In each case the old mode differs from what a new file would get: 0644 under mask 022 and 0600
  // under 077. The 0444 case also shows that a read-only target can be replaced.
  for (const Case c : {Case{0600, 022}, Case{0640, 077}, Case{0444, 022}}) {
    SCOPED_TRACE(c.old_mode);
    const Umask mask(c.mask);
    const fs::path target = dir_.path() / "out";
    fs::remove(target);
    write_text_file(target, "old\n");
    // Set explicitly, since the umask already in force would otherwise cut the mode: under 077 the
    // file would start as 0600 instead of 0640.
    fs::permissions(target, static_cast<fs::perms>(c.old_mode));
    OutputFile file = open(target);
    ASSERT_TRUE(file.write("new\n").ok());
    ASSERT_TRUE(file.commit().ok());
    EXPECT_EQ(read_text_file(target), "new\n");
    EXPECT_EQ(mode_of(target), c.old_mode);
    EXPECT_THAT(list_names(dir_.path()), ElementsAre("out"));
  }
}

TEST_P(OutputFileTest, WritersRacingForANewNameLeaveTheLastWhole) {
  // Both open while the name is free; the second commit finds it taken.
  const fs::path target = dir_.path() / "out";
  OutputFile first = open(target);
  OutputFile second = open(target);
  ASSERT_TRUE(first.write("first\n").ok());
  ASSERT_TRUE(second.write("second\n").ok());
  ASSERT_TRUE(first.commit().ok());
  ASSERT_TRUE(second.commit().ok());
  EXPECT_EQ(read_text_file(target), "second\n");
  EXPECT_THAT(list_names(dir_.path()), ElementsAre("out"));
}

TEST_P(OutputFileTest, FailedCommitLeavesWhatWasThere) {
  // The target's directory goes away between writing and committing.
  const fs::path sub = dir_.path() / "sub";
  fs::create_directories(sub);
  OutputFile file = open(sub / "out");
  ASSERT_TRUE(file.write("text").ok());
  // fs::remove deletes only an empty directory. Unnamed staging has no entry there, so only the
  // named kind needs clearing.
  if (GetParam() == OutputStaging::Named) {
    // The temporary file is in the way of removing the directory; take it along.
    for (const auto& entry : fs::directory_iterator(sub)) fs::remove(entry.path());
  }
  fs::remove(sub);
  const Status committed = file.commit();
  ASSERT_FALSE(committed.ok());
  EXPECT_THAT(committed.error().debug, HasSubstr("kind: NotFound"));
  EXPECT_THAT(list_names(dir_.path()), ElementsAre());
}

// The old text is 5000 bytes and the new one 4, so writing over it in place without truncating
// would leave 4996 old bytes behind.
TEST_P(OutputFileTest, ReplacesALongerFileWhole) {
  const fs::path target = dir_.path() / "out";
  write_text_file(target, std::string(5000, 'x'));
  OutputFile file = open(target);
  ASSERT_TRUE(file.write("new\n").ok());
  ASSERT_TRUE(file.commit().ok());
  EXPECT_EQ(read_text_file(target), "new\n");
  EXPECT_THAT(list_names(dir_.path()), ElementsAre("out"));
}

TEST_P(OutputFileTest, DirectoryTargetsFailAndLeaveNothingBehind) {
  fs::create_directories(dir_.path() / "sub");
  const std::string base = dir_.path().string();
  // The forms ending in a slash, /. or /.. name a directory by their spelling alone, while sub has
  // to be looked up. All are refused at open, before any text is written.
  for (const std::string& target : {base + "/", base + "/.", base + "/..", base + "/sub", std::string("/")}) {
    const Result<OutputFile> opened = OutputFile::open(target, GetParam());
    ASSERT_FALSE(opened.ok()) << target;
    EXPECT_THAT(opened.error().debug, HasSubstr("kind: IsADirectory")) << target;
  }
  EXPECT_THAT(list_names(dir_.path()), ElementsAre("sub"));

  // A parent that is missing from the start is reported by open() already, unlike one that
  // vanishes later, which only commit() can notice.
  const Result<OutputFile> no_dir = OutputFile::open(base + "/gone/x", GetParam());
  ASSERT_FALSE(no_dir.ok());
  EXPECT_THAT(no_dir.error().debug, HasSubstr("kind: NotFound"));
}

TEST_P(OutputFileTest, FilesOfTheRunAreNeverReplaced) {
  // Two names that reach one file, as on a directory that folds names further than
  // the run's claims foresee: here a hard link.
  const fs::path readme = dir_.path() / "README.md";
  write_text_file(readme, "input\n");
  RunFiles run_files;
  struct stat status;
  ASSERT_EQ(::lstat(readme.c_str(), &status), 0);
  // Registers the README by file identity, not by name, so its hard link is recognised too. The
  // path is kept to name the file in a refusal.
  run_files.add_selected_input(FileId::of(status), readme.string());
  OutputFile first = open(dir_.path() / "first");
  ASSERT_TRUE(first.write("first\n").ok());
  // Passing run_files also records the committed file as the run's own, with this README as its
  // source. The refusal for its second name below reports that same README.
  ASSERT_TRUE(first.commit(&run_files, "lists/first/README.md").ok());
  fs::create_hard_link(dir_.path() / "first", dir_.path() / "second");
  fs::create_hard_link(readme, dir_.path() / "readme.md");

  for (const char* name : {"second", "readme.md"}) {
    SCOPED_TRACE(name);
    OutputFile later = open(dir_.path() / name);
    ASSERT_TRUE(later.write("later\n").ok());
    const Status committed = later.commit(&run_files, "lists/later/README.md");
    ASSERT_FALSE(committed.ok());
    EXPECT_THAT(committed.error().debug, HasSubstr("kind: AlreadyExists"));
    // After a refusal, refused_by() tells which file stood in the way: selected_input is true for
    // the registered input, reached through readme.md, and false for the earlier output, reached
    // through second.
    ASSERT_TRUE(later.refused_by().has_value());
    EXPECT_EQ(later.refused_by()->selected_input, std::string(name) == "readme.md");
    EXPECT_EQ(later.refused_by()->readme,
              std::string(name) == "readme.md" ? readme.string() : "lists/first/README.md");
  }
  EXPECT_EQ(read_text_file(dir_.path() / "second"), "first\n");
  EXPECT_EQ(read_text_file(readme), "input\n");
  EXPECT_THAT(list_names(dir_.path()), ElementsAre("README.md", "first", "readme.md", "second"));

  // A file that is not the run's is replaced as ever.
  write_text_file(dir_.path() / "other", "old\n");
  OutputFile other = open(dir_.path() / "other");
  ASSERT_TRUE(other.write("new\n").ok());
  ASSERT_TRUE(other.commit(&run_files, "lists/other/README.md").ok());
  EXPECT_FALSE(other.refused_by().has_value());
  EXPECT_EQ(read_text_file(dir_.path() / "other"), "new\n");
}

INSTANTIATE_TEST_SUITE_P(Staging, OutputFileTest,
                         ::testing::Values(OutputStaging::Unnamed, OutputStaging::Named),
                         [](const auto& row) {
                           // gtest appends this to the test names and accepts only letters, digits
                           // and underscores there, with no name used twice.
                           return std::string(row.param == OutputStaging::Named ? "Named" : "Unnamed");
                         });

}  // namespace
}  // namespace velmark
