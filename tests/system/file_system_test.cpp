/*
 * Exercises directory creation and file reading against real files, directories, links and a FIFO.
 * Each test builds its own tree under a TempDir, calls the function under test with a string path
 * and compares the result. Failures are mostly matched by their whole debug text, so a changed
 * error code, kind or message shows up here.
 */
#include "system/file_system.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/velmark_run.h"

namespace velmark {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::TempDir;
using testing::write_text_file;

TEST(CreateDirAll, CreatesParentsAndAcceptsAnExistingDirectory) {
  TempDir dir;
  const std::string nested = (dir.path() / "a/b/c").string();
  EXPECT_TRUE(create_dir_all(nested).ok());
  EXPECT_TRUE(fs::is_directory(nested));
  // Repeating the call must succeed, and so must a trailing slash, which adds an empty last
  // component to the path.
  EXPECT_TRUE(create_dir_all(nested).ok());
  EXPECT_TRUE(create_dir_all(nested + "/").ok());

  // A regular file in the way gives two different errors: as the last component it already exists,
  // as a parent it is not a directory.
  write_text_file(dir.path() / "file", "x");
  const Status on_file = create_dir_all((dir.path() / "file").string());
  ASSERT_FALSE(on_file.ok());
  EXPECT_EQ(on_file.error().debug, "Os { code: 17, kind: AlreadyExists, message: \"File exists\" }");
  const Status below_file = create_dir_all((dir.path() / "file/sub").string());
  ASSERT_FALSE(below_file.ok());
  EXPECT_THAT(below_file.error().debug, HasSubstr("kind: NotADirectory"));
}

TEST(ReadTextFile, ReadsRegularFilesWholeAndRefusesTheRest) {
  TempDir dir;
  // The byte order mark, the CRLF and a valid U+FFFD must all come back byte for byte; a U+FFFD
  // already in the text is no sign of a failed decoding.
  const std::string text =
      "\xEF\xBB\xBF"
      "bom stays\r\n\xEF\xBF\xBD real replacement char\n";
  write_text_file(dir.path() / "ok", text);
  const auto read = read_text_file((dir.path() / "ok").string());
  ASSERT_TRUE(read.ok()) << read.error().debug;
  EXPECT_EQ(read.value().view(), text);

  const auto missing = read_text_file((dir.path() / "missing").string());
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().debug, "Os { code: 2, kind: NotFound, message: \"No such file or directory\" }");

  const auto directory = read_text_file(dir.path().string());
  ASSERT_FALSE(directory.ok());
  EXPECT_THAT(directory.error().debug, HasSubstr("kind: IsADirectory"));

  ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0666), 0);
  const auto fifo = read_text_file((dir.path() / "fifo").string());  // must not wait for a writer
  ASSERT_FALSE(fifo.ok());
  EXPECT_EQ(fifo.error().debug, "Error { kind: InvalidInput, message: \"not a regular file\" }");
}

TEST(ReadTextFile, FileLargerThanTheLimitFailsBeforeItIsRead) {
  TempDir dir;
  const fs::path sparse = dir.path() / "huge";
  write_text_file(sparse, "");
  // One byte over the limit: 1073741824 + 1 = 1073741825, the size the message names. Both numbers
  // are spelled out below, so a new limit needs a new text.
  fs::resize_file(sparse, MAX_README_BYTES + 1);  // holes: nothing is written or read
  const auto read = read_text_file(sparse.string());
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error().debug,
            "Error { kind: FileTooLarge, message: \"the README holds 1073741825 bytes, more "
            "than 1073741824\" }");
}

TEST(ReadTextFileWithin, FollowsLinksOnlyWhereTheyStayInside) {
  TempDir dir;
  const fs::path in = dir.path() / "in";
  fs::create_directories(in / "a");
  fs::create_directories(in / "docs");
  write_text_file(in / "docs" / "intro.md", "inside\n");
  write_text_file(dir.path() / "secret", "outside\n");
  fs::create_directory_symlink(in, dir.path() / "in-link");
  const std::string outside =
      "Error { kind: InvalidInput, message: \"the README points outside the input directory\" }";
  struct Case {
    const char* name;
    std::string link_target;  // of in/a/README.md
    std::string expected;     // the text, or the error's debug form
  };
  // Targets resolve from in/a, so "../../secret" is the file beside in. "../../in-link/../secret"
  // enters the input through its link, and the ".." after it leads out again to the same file. A
  // directory inside passes the containment check and fails only as a directory.
  const std::vector<Case> cases = {
      {"relative inside", "../docs/intro.md", "inside\n"},
      {"absolute inside", (in / "docs" / "intro.md").string(), "inside\n"},
      {"relative outside", "../../secret", outside},
      {"absolute outside", (dir.path() / "secret").string(), outside},
      {"outside by way of the input itself", "../../in-link/../secret", outside},
      {"directory inside", "../docs", "Os { code: 21, kind: IsADirectory, message: \"Is a directory\" }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removes the previous case's link, not its target; create_symlink throws if the name is still
    // taken. In the first round there is nothing to remove, which is no error.
    fs::remove(in / "a" / "README.md");
    fs::create_symlink(c.link_target, in / "a" / "README.md");
    // The root is given directly and through a link. Under in-link, the absolute target begins
    // with another spelling of the root, so comparing unresolved paths would wrongly refuse it.
    for (const fs::path& root : {in, dir.path() / "in-link"}) {
      const auto read = read_text_file_within((root / "a" / "README.md").string(), root.string());
      EXPECT_EQ(read.ok() ? std::string(read.value().view()) : read.error().debug, c.expected) << root;
    }
  }
}

}  // namespace
}  // namespace velmark
