/*
 * Compares name and path functions with tables of literal inputs and expected text. The first test
 * covers turning a directory name into an output name; the second covers the path functions: the
 * parent, the last component as written, and the last name after "." and ".." are resolved. Each
 * table is a local array that a loop walks, and the input is streamed into the failure message to
 * identify the row.
 */
#include "main/output_name.h"

#include <gtest/gtest.h>

#include "system/path_names.h"

namespace velmark {
namespace {

// The word match is case-sensitive, so "Awesome-Chess" loses just its dash. In "aweawesomesome"
// the inner word goes and the outer halves join into a new "awesome", which stays.
TEST(OutputName, RemovesAwesomeThenDashes) {
  const struct {
    const char* parent;
    const char* expected;
  } cases[] = {
      {"awesome-cooking", "cooking"},
      {"lists", "lists"},
      {"Awesome-Chess", "AwesomeChess"},
      {"awe-some", "awesome"},        // the dash goes second
      {"aweawesomesome", "awesome"},  // no rescanning
      // Nothing left: the name stays whole.
      {"awesome", "awesome"},
      {"awesomeawesome", "awesomeawesome"},
      {"awesome-", "awesome-"},
      {"---", "---"},
      // Bytes that are not UTF-8 are kept; only the two words go.
      {"caf\xe9-awesome", "caf\xe9"},
      {"awesome-\xff\xfe", "\xff\xfe"},
      {"awesome.", "."},
      {".", "."},
      {"..", ".."},
      {"/", "/"},
      {"a-b-c", "abc"},
  };
  for (const auto& c : cases) EXPECT_EQ(output_name(c.parent), c.expected) << c.parent;
}

TEST(PathNames, ParentAndLastComponent) {
  const struct {
    const char* path;
    const char* parent;
  } parents[] = {
      {"lists/awesome-cooking/README.md", "lists/awesome-cooking"},
      {"README.md", ""},
      {"/README.md", "/"},
      {"//README.md", "/"},
      {"./README.md", "."},
      {"a//README.md", "a"},
      {"a/README.md/", "a"},
      {"/", ""},
  };
  // Repeated and trailing slashes do not count as components. An empty parent stands both for a
  // bare file name and for "/", which has nothing above it.
  for (const auto& c : parents) EXPECT_EQ(parent_path(c.path), c.parent) << c.path;

  EXPECT_FALSE(last_component("").has_value());
  const struct {
    const char* path;
    const char* name;
  } resolved[] = {
      {"/home/u/lists/awesome-tuis/.", "awesome-tuis"},
      {"/home/u/lists/awesome-tuis/sub/..", "awesome-tuis"},
      {"/a/b/../../c/./d/", "d"},
      {"/a//b/", "b"},
      {"/a/..", "/"},
      {"/../..", "/"},
      {"/", "/"},
  };
  // In "/a/b/../../c/./d/" the two ".." cancel b and a and the "." drops out, leaving /c/d and so
  // "d". A ".." at the root stays at the root.
  for (const auto& c : resolved) EXPECT_EQ(resolved_last_name(c.path), c.name) << c.path;
  const struct {
    const char* path;
    ComponentKind kind;
    const char* text;
  } lasts[] = {
      {"a/b", ComponentKind::Normal, "b"},     {"b", ComponentKind::Normal, "b"},
      {"a/b/", ComponentKind::Normal, "b"},    {".", ComponentKind::CurrentDir, "."},
      {"a/.", ComponentKind::CurrentDir, "."}, {"..", ComponentKind::ParentDir, ".."},
      {"/", ComponentKind::RootDir, "/"},      {"///", ComponentKind::RootDir, "/"},
  };
  // Nothing is resolved here: a final "." or ".." is returned as its own kind.
  for (const auto& c : lasts) {
    const auto last = last_component(c.path);
    ASSERT_TRUE(last.has_value()) << c.path;
    EXPECT_EQ(last->kind, c.kind) << c.path;
    EXPECT_EQ(last->text, c.text) << c.path;
  }
}

}  // namespace
}  // namespace velmark
