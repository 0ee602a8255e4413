// The batch run end to end: the built binary on small trees in temporary directories.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/velmark_run.h"

namespace velmark {
namespace {

namespace fs = std::filesystem;
using ::testing::ContainsRegex;
using ::testing::ElementsAre;
using testing::expected_output;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::list_names;
using ::testing::Not;
using testing::read_text_file;
using testing::run_velmark;
using testing::TempDir;
using testing::VelmarkRun;
using testing::VelmarkRunOptions;
using testing::write_text_file;
using testing::write_tree;

// Both headings are regular expressions, since the source position changes with the code. They go
// into std::regex through reports_of, and MAIN_HEADING also into ContainsRegex, so they have to
// stay within the syntax both accept.
const std::string WORKER_HEADING = "thread 'velmark-worker' failed at src/main/[a-z_]+\\.cpp:[0-9]+:[0-9]+:";
const std::string MAIN_HEADING = "thread 'main' failed at src/main/[a-z_]+\\.cpp:[0-9]+:[0-9]+:";
const std::string NOTE_LINE = "note: set VELMARK_BACKTRACE=1 in the environment to show a backtrace\n";
const std::string UNEXPECTED = "unexpected error result: ";
const std::string MISSING_VALUE = "expected a value, found none\n";

// The search resumes one character after each hit, so overlapping occurrences count too: "aa" is
// found twice in "aaa".
std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Splits standard error into the reports of the threads `heading` matches, checking
// each one's heading on the way.
std::vector<std::string> reports_of(const std::string& err, const std::string& thread_heading) {
  std::vector<std::string> reports;
  // Group 1 ties the heading to the start of a line and group 2 holds the heading itself, so
  // position(2) leaves out the line feed before it.
  const std::regex heading("(^|\n)(" + thread_heading + ")\n");
  for (auto it = std::sregex_iterator(err.begin(), err.end(), heading); it != std::sregex_iterator(); ++it) {
    const auto start = static_cast<std::size_t>(it->position(2));
    // A report ends where a heading of any thread begins, not just of the thread asked for.
    // Otherwise a worker's report would swallow a main report printed after it. The line feed
    // before that next heading is kept, so the last line of the report stays complete.
    const auto end = err.find("\nthread '", start);
    reports.push_back(err.substr(start, end == std::string::npos ? std::string::npos : end + 1 - start));
  }
  return reports;
}
std::vector<std::string> worker_reports(const std::string& err) { return reports_of(err, WORKER_HEADING); }
std::vector<std::string> main_reports(const std::string& err) { return reports_of(err, MAIN_HEADING); }

// The n-th line of a report after its heading, with its line feed: 0 is the
// message, 1 the line that names what the report is about.
std::string line_of(const std::string& report, int n) {
  // npos + 1 wraps to 0, so 0 stands for "no such line" here and in the loop. A real line after
  // the heading starts at 1 or later, so the two can't be confused.
  auto start = report.find('\n') + 1;
  for (int i = 0; i < n && start != 0; ++i) start = report.find('\n', start) + 1;
  if (start == 0) return {};
  // If the last line has no line feed, find gives npos and the count becomes 0 - start, which
  // wraps to a huge number that substr cuts at the end of the text. The line is then returned
  // without a line feed.
  return report.substr(start, report.find('\n', start) + 1 - start);
}
std::string message_of(const std::string& report) { return line_of(report, 0); }
std::string readme_of(const std::string& report) { return line_of(report, 1); }

// "README: <path>\n  <message>" for each report, sorted: which README got which report.
std::vector<std::string> readmes_and_messages(const std::vector<std::string>& reports) {
  std::vector<std::string> found;
  // Both parts end in their own line feed, so an entry is two complete lines. Sorting the entries
  // makes a comparison independent of the order in which the reports were printed.
  for (const auto& report : reports) found.push_back(readme_of(report) + "  " + message_of(report));
  std::sort(found.begin(), found.end());
  return found;
}

// Temporary files of the atomic write, which must never stay behind.
std::vector<std::string> temp_files(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& name : list_names(dir)) {
    if (name.find(".tmp-") != std::string::npos) found.push_back(name);
  }
  return found;
}

// Fixture for the tests below. GoogleTest builds a new one for each test, so each has its own
// TempDir. Since run() starts the binary inside it, relative arguments such as "in" and the
// default output directory "out" resolve there, and at() gives the matching path for the test's
// own file access.
class BatchRun : public ::testing::Test {
 protected:
  // Options are taken by value, so the changes made here stay out of the caller's copy. A
  // working_dir set by the caller is overwritten; a test that needs another one has to call
  // run_velmark itself.
  VelmarkRun run(const std::vector<std::string>& args, VelmarkRunOptions options = {}) {
    options.working_dir = dir.path();
    // Reports are checked for the note line, which a backtrace setting of the caller would replace.
    const bool sets_backtrace =
        std::any_of(options.environment.begin(), options.environment.end(),
                    [](const auto& change) { return change.first == "VELMARK_BACKTRACE"; });
    // An entry the test passed for this variable is left alone, which is what lets a test turn
    // backtraces on or off explicitly.
    if (!sets_backtrace) options.environment.emplace_back("VELMARK_BACKTRACE", std::nullopt);
    return run_velmark(args, options);
  }
  fs::path at(const std::string& relative) const { return dir.path() / relative; }

  TempDir dir;
};

// Output names come from the directory name with "awesome" and hyphens taken out. The match is
// case-sensitive, so "Awesome-Chess" loses just its hyphen, and it isn't repeated:
// "aweawesomesome" becomes "awesome", which is not stripped again. Matching of the file name is
// exact as well, so "readme.md" and "README.markdown" give no output.
TEST_F(BatchRun, ConvertsReadmesToDepthTwoUnderTheirOutputNames) {
  const std::string cooking = "# Cooking\n\n* [pasta](https://example.org) <b>now</b>\n";
  write_tree(dir.path(), {{"in/README.md", "top\n"},
                          {"in/awesome-cooking/README.md", cooking},
                          {"in/Awesome-Chess/README.md", "chess\n"},
                          {"in/aweawesomesome/README.md", "x\n"},
                          {"in/deep/er/README.md", "too deep\n"},
                          {"in/other/readme.md", "wrong case\n"},
                          {"in/other/README.markdown", "wrong name\n"}});
  // Neither "nested" nor "nested/out" exists yet, so the run has to create both levels.
  const VelmarkRun result = run({"in", "-o", "nested/out"});
  EXPECT_EQ(result.status, 0);
  EXPECT_THAT(result.out, IsEmpty());
  EXPECT_THAT(result.err, IsEmpty());
  // The expected order is by byte value, which puts the capital A before the lower-case names.
  EXPECT_THAT(list_names(at("nested/out")), ElementsAre("AwesomeChess", "awesome", "cooking", "in"));
  EXPECT_EQ(read_text_file(at("nested/out/cooking")), expected_output(cooking));
}

TEST_F(BatchRun, RootThatIsAReadmeFileIsConvertedUnderItsDirectoryName) {
  write_tree(dir.path(), {{"docs/README.md", "# Docs\n"}});
  const VelmarkRun result = run({"docs/README.md"});
  EXPECT_EQ(result.status, 0);
  EXPECT_THAT(result.err, IsEmpty());
  EXPECT_EQ(read_text_file(at("out/docs")), expected_output("# Docs\n"));
}

// Status 101 marks a run that stopped as a whole; runs in which single READMEs fail end with 1.
// The absence of "a" afterwards shows that the input is checked before any part of the output path
// is created.
TEST_F(BatchRun, MissingInputIsFatalAndCreatesNothing) {
  fs::create_symlink("nowhere", at("dangling"));
  for (const std::string input : {"no-such-dir", "dangling", "dangling/"}) {
    SCOPED_TRACE(input);
    const VelmarkRun result = run({input, "-o", "a/b/out"});
    EXPECT_EQ(result.status, 101);
    const auto reports = main_reports(result.err);
    ASSERT_EQ(reports.size(), 1u) << result.err;
    EXPECT_EQ(message_of(reports[0]),
              "Could not read input directory: Os { code: 2, kind: NotFound, message: \"No such file or "
              "directory\" }\n");
    // The path is repeated as it was typed, including the trailing slash of "dangling/".
    EXPECT_EQ(line_of(reports[0], 1), "Path: " + input + "\n");
    EXPECT_EQ(line_of(reports[0], 2), NOTE_LINE);
    EXPECT_FALSE(fs::exists(at("a")));
  }
  // A file that is no README is no error: there is just nothing to convert.
  write_tree(dir.path(), {{"notes.txt", "x\n"}});
  const VelmarkRun file = run({"notes.txt"});
  EXPECT_EQ(file.status, 0);
  EXPECT_THAT(file.err, IsEmpty());
  EXPECT_THAT(list_names(at("out")), IsEmpty());
}

TEST_F(BatchRun, OutputDirectoryThatIsAFileIsFatalAndConvertsNothing) {
  write_tree(dir.path(), {{"in/a/README.md", "a\n"}, {"taken", "keep\n"}});
  const VelmarkRun result = run({"in", "-o", "taken"});
  EXPECT_EQ(result.status, 101);
  EXPECT_THAT(result.err, ContainsRegex("^" + MAIN_HEADING + "\n"));
  EXPECT_THAT(result.err,
              HasSubstr("\nCould not create directory: Os { code: 17, kind: AlreadyExists, message: "
                        "\"File exists\" }\n" +
                        NOTE_LINE));
  // Three line feeds are the heading, the message and the note. A Path line or a report about
  // in/a/README.md would raise the count.
  EXPECT_EQ(count_of(result.err, "\n"), 3u);
  EXPECT_EQ(read_text_file(at("taken")), "keep\n");
  EXPECT_THAT(list_names(dir.path()), ElementsAre("in", "taken"));
}

// Four kinds of unreadable README are mixed with forty good ones: a directory, invalid UTF-8, a
// FIFO and a link to a device outside the input. Each must give its own report, and the good ones
// must all be written.
TEST_F(BatchRun, FailingConversionsAreReportedAndCostNoOtherOutput) {
  // More READMEs than the pool has workers, so failures happen while others are queued.
  std::vector<std::string> names;
  for (int i = 0; i < 40; ++i) {
    const std::string name = "good" + std::to_string(i);
    write_tree(dir.path(), {{"in/" + name + "/README.md", "# " + name + "\n"}});
    names.push_back(name);
  }
  // The byte 0xff can't occur in valid UTF-8, so decoding fails although the file itself reads
  // normally.
  write_tree(dir.path(), {{"in/bad/README.md", "ok\xff\n"}});
  fs::create_directories(at("in/README.md"));  // a directory with the name is selected too
  fs::create_directories(at("in/fifo"));
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The run
  // has to recognise the file type instead of waiting.
  ASSERT_EQ(::mkfifo(at("in/fifo/README.md").c_str(), 0666), 0);
  fs::create_directories(at("in/zero"));
  // /dev/zero never reaches an end of file, so reading it whole would not finish. The expected
  // report rejects the link for leaving the input directory.
  fs::create_symlink("/dev/zero", at("in/zero/README.md"));

  // The time limit turns a run stuck on the FIFO or the device into a test failure instead of a
  // hang.
  const VelmarkRun result = run({"in"}, {.timeout = std::chrono::seconds(60)});
  ASSERT_FALSE(result.timed_out);
  EXPECT_EQ(result.status, 1);
  // The names were collected in numeric order, but the listing is in byte order, where "good10"
  // comes before "good2". Equality with the full list also shows that none of the four bad READMEs
  // left an output.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(list_names(at("out")), names);

  const auto reports = worker_reports(result.err);
  ASSERT_EQ(reports.size(), 4u) << result.err;
  EXPECT_THAT(
      readmes_and_messages(reports),
      ElementsAre("README: in/README.md\n  " + UNEXPECTED +
                      "Os { code: 21, kind: IsADirectory, message: \"Is a directory\" }\n",
                  "README: in/bad/README.md\n  " + UNEXPECTED +
                      "Error { kind: InvalidData, message: \"stream did not contain valid UTF-8\" }\n",
                  "README: in/fifo/README.md\n  " + UNEXPECTED +
                      "Error { kind: InvalidInput, message: \"not a regular file\" }\n",
                  "README: in/zero/README.md\n  " + UNEXPECTED +
                      "Error { kind: InvalidInput, message: \"the README points outside the input "
                      "directory\" }\n"));
  // Only the first report of the process carries the note line.
  EXPECT_THAT(reports.front(), HasSubstr(NOTE_LINE));
  EXPECT_EQ(count_of(result.err, NOTE_LINE), 1u);
}

TEST_F(BatchRun, ReadmeLineShowsControlsAndInvalidUtf8Escaped) {
  // ESC, a line feed, a C1 control (U+009B) and a stray byte in one directory name;
  // the README fails at the read, so the report names it.
  const std::string name = "a\x1b[31m\nb\xc2\x9b\xff\xc3\xa9";
  // The content is invalid as well, because the directory name is only visible in a report and a
  // successful conversion prints none.
  write_tree(dir.path(), {{"in/" + name + "/README.md", "\xff\n"}});
  const VelmarkRun result = run({"in"});
  EXPECT_EQ(result.status, 1);
  const auto reports = worker_reports(result.err);
  ASSERT_EQ(reports.size(), 1u) << result.err;
  // Escaping works byte by byte: the line feed becomes \x0a, which keeps the path on one line, and
  // U+009B becomes \xc2\x9b although it is valid UTF-8. The printable é (0xc3 0xa9) passes through
  // unchanged.
  EXPECT_EQ(readme_of(reports[0]), "README: in/a\\x1b[31m\\x0ab\\xc2\\x9b\\xff\xc3\xa9/README.md\n");
  EXPECT_EQ(result.err.find('\x1b'), std::string::npos);
}

TEST_F(BatchRun, BacktraceVariableAddsABacktraceToEveryReport) {
  // Both contents are ill-formed UTF-8 in less obvious ways than a stray byte: 0xc0 0xaf is an
  // overlong form of "/", and 0xed 0xa0 0x80 encodes the surrogate U+D800.
  write_tree(dir.path(), {{"in/a/README.md", "\xc0\xaf\n"}, {"in/b/README.md", "\xed\xa0\x80\n"}});
  const VelmarkRun result = run({"in"}, {.environment = {{"VELMARK_BACKTRACE", "1"}}});
  EXPECT_EQ(result.status, 1);
  const auto reports = worker_reports(result.err);
  ASSERT_EQ(reports.size(), 2u) << result.err;
  // The README line comes before the backtrace, right after the message.
  for (const auto& report : reports)
    EXPECT_THAT(report, ContainsRegex("\nREADME: in/[ab]/README\\.md\nstack backtrace:\n"));
  EXPECT_THAT(result.err, Not(HasSubstr("note:")));

  // The value "0" counts as off, not merely as set: the backtraces go away and the note line
  // returns, once for the two reports.
  const VelmarkRun off = run({"in"}, {.environment = {{"VELMARK_BACKTRACE", "0"}}});
  EXPECT_THAT(off.err, Not(HasSubstr("stack backtrace")));
  EXPECT_EQ(count_of(off.err, NOTE_LINE), 1u);
}

// The name has to be found even when the input spells no directory name at all, as with "." or
// "README.md". The same README is reached in several ways and must give "tuis" each time, whatever
// the working directory.
TEST_F(BatchRun, OutputNamesComeFromTheDirectoryEachReadmeIsIn) {
  write_tree(dir.path(), {{"lists/awesome-tuis/README.md", "tuis\n"},
                          {"lists/awesome-tuis/sub/notes.txt", ""},
                          {"named/awesome/README.md", "a\n"},
                          {"named/awesome-/README.md", "b\n"},
                          {"named/---/README.md", "c\n"},
                          {"named/caf\xe9-awesome/README.md", "d\n"},
                          {"named/awesome-cooking/README.md", "e\n"}});
  fs::create_directories(at("here"));
  // The system resolves here/link/.. through the link to lists/awesome-tuis, and that is where the
  // README is found, since "here" has none of its own. The output is still named "here", because
  // the name is worked out from the text of the path.
  fs::create_directory_symlink(at("lists/awesome-tuis/sub"), at("here/link"));
  // An empty working_dir makes at() give the temporary directory itself. The position of a case
  // decides its output directory, out0 to out6, and the checks after the loop rely on it, so a
  // case inserted before the last one shifts "out6".
  const struct {
    std::string working_dir;
    std::string input;
    std::vector<std::string> names;
  } cases[] = {
      {"lists/awesome-tuis", ".", {"tuis"}},
      {"lists/awesome-tuis", "./", {"tuis"}},
      {"lists/awesome-tuis", "README.md", {"tuis"}},
      {"lists/awesome-tuis/sub", "..", {"tuis"}},
      {"lists/awesome-tuis/sub", "../../awesome-tuis/sub/..", {"tuis"}},
      // Resolved on the text: «link/..» stands for «here», wherever the link leads.
      {"here", "link/..", {"here"}},
      // Names that stripping would empty stay whole; other bytes are kept as they are.
      {"", "named", {"---", "awesome", "awesome-", "caf\xe9", "cooking"}},
  };
  int run_number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.working_dir + " " + c.input);
    const fs::path out = at("out" + std::to_string(run_number++));
    // run() would replace the working directory, so the binary is started directly, and the
    // backtrace entry that run() normally adds has to be given here. The output path is built with
    // at() so that it doesn't depend on the case's working directory.
    const VelmarkRun result =
        run_velmark({c.input, "-o", out.string()},
                    {.working_dir = at(c.working_dir), .environment = {{"VELMARK_BACKTRACE", std::nullopt}}});
    EXPECT_EQ(result.status, 0);
    EXPECT_THAT(result.err, IsEmpty());
    EXPECT_EQ(list_names(out), c.names);
  }
  EXPECT_EQ(read_text_file(at("out0/tuis")), expected_output("tuis\n"));
  EXPECT_EQ(read_text_file(at("out6/caf\xe9")), expected_output("d\n"));
}

// Two routes lead to the forbidden name: a directory called README.md, and "awesomeREADME.md" once
// "awesome" is taken out. The check therefore has to apply to the stripped name, not to the
// directory name.
TEST_F(BatchRun, NoOutputIsNamedReadme) {
  write_tree(dir.path(), {{"in/README.md/README.md", "x\n"},
                          {"in/awesomeREADME.md/README.md", "y\n"},
                          {"in/fine/README.md", "z\n"}});
  const VelmarkRun result = run({"in"});
  EXPECT_EQ(result.status, 1);
  // These refusals come from the main thread but aren't fatal: the status is 1, not 101, and
  // in/fine is still converted.
  const auto reports = main_reports(result.err);
  ASSERT_EQ(reports.size(), 2u) << result.err;
  std::vector<std::string> lines;
  for (const auto& report : reports) {
    EXPECT_EQ(message_of(report), "Output name not allowed: README.md\n");
    lines.push_back(readme_of(report));
  }
  std::sort(lines.begin(), lines.end());
  EXPECT_THAT(lines,
              ElementsAre("README: in/README.md/README.md\n", "README: in/awesomeREADME.md/README.md\n"));
  // The directory «in/README.md» is selected too, named after «in», and fails at the read.
  const auto failed = worker_reports(result.err);
  ASSERT_EQ(failed.size(), 1u) << result.err;
  EXPECT_EQ(readme_of(failed[0]), "README: in/README.md\n");
  EXPECT_THAT(list_names(at("out")), ElementsAre("fine"));
}

// Stripping turns "awesome." into "." and "-..-" into "..", which name the output directory and
// its parent. These names aren't refused beforehand; they surface as a failed write in a worker.
TEST_F(BatchRun, OutputNamesThatNameTheDirectoryFailToWrite) {
  const std::string is_a_directory =
      "Error writing file!: Os { code: 21, kind: IsADirectory, message: \"Is a directory\" }\n";
  write_tree(dir.path(), {{"in/awesome./README.md", "x\n"}, {"in/-..-/README.md", "y\n"}});
  const VelmarkRun result = run({"in"});
  EXPECT_EQ(result.status, 1);
  const auto reports = worker_reports(result.err);
  ASSERT_EQ(reports.size(), 2u) << result.err;
  for (const auto& report : reports) EXPECT_EQ(message_of(report), is_a_directory);
  EXPECT_THAT(list_names(at("out")), IsEmpty());
}

TEST_F(BatchRun, WriteFailingPartWayLeavesNoPartialFile) {
  std::string big;
  while (big.size() < 64 * 1024) big += "A paragraph of text that goes on and on.\n\n";
  // The input is far larger than the limit of 4096 set below, so the write breaks off midway. The
  // existing out/big shows whether the old output survives that.
  write_tree(dir.path(), {{"in/big/README.md", big}, {"out/big", "earlier output\n"}});
  const VelmarkRun result = run({"in"}, {.file_size_limit = 4096});
  EXPECT_EQ(result.status, 1);
  const auto reports = worker_reports(result.err);
  ASSERT_EQ(reports.size(), 1u) << result.err;
  EXPECT_EQ(message_of(reports[0]),
            "Error writing file!: Os { code: 27, kind: FileTooLarge, message: \"File too large\" }\n");
  EXPECT_EQ(read_text_file(at("out/big")), "earlier output\n");
  EXPECT_THAT(temp_files(at("out")), IsEmpty());
}

TEST_F(BatchRun, ExistingOutputIsReplacedWhole) {
  // The old output is much longer than the new one, so writing over it without cutting it off
  // would leave a tail of x behind.
  write_tree(dir.path(), {{"in/a/README.md", "short\n"}, {"out/a", std::string(10000, 'x')}});
  const VelmarkRun result = run({"in"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(read_text_file(at("out/a")), expected_output("short\n"));
  EXPECT_THAT(temp_files(at("out")), IsEmpty());
}

// All three directory names strip to "x". One README gets the name and the other two are refused,
// each with a report naming the claimant.
TEST_F(BatchRun, FirstReadmeInWalkOrderClaimsAnOutputName) {
  write_tree(
      dir.path(),
      {{"in/awesome-x/README.md", "one\n"}, {"in/x/README.md", "two\n"}, {"in/-x-/README.md", "three\n"}});
  // The walk lists in the directory's own order, which this listing shares.
  std::vector<std::string> order;
  for (const auto& entry : fs::directory_iterator(at("in")))
    order.push_back(entry.path().filename().string());
  ASSERT_EQ(order.size(), 3u);
  // The claimant fails, and still keeps the name from the other two.
  write_text_file(at("in/" + order[0] + "/README.md"), "\xff\n");

  const VelmarkRun result = run({"in"});
  EXPECT_EQ(result.status, 1);
  const auto failed = worker_reports(result.err);
  ASSERT_EQ(failed.size(), 1u) << result.err;
  EXPECT_EQ(readme_of(failed[0]), "README: in/" + order[0] + "/README.md\n");
  const auto refused = main_reports(result.err);
  ASSERT_EQ(refused.size(), 2u) << result.err;
  // The refusals are expected in walk order, so refused[i] belongs to order[i + 1]; order[0] is
  // the claimant, whose own failure is in the worker reports.
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(message_of(refused[i]), "Output name already taken by: in/" + order[0] + "/README.md\n");
    EXPECT_EQ(readme_of(refused[i]), "README: in/" + order[i + 1] + "/README.md\n");
  }
  // Nothing is written at all: the claimant can't be read, and its name isn't passed on to the
  // next README.
  EXPECT_THAT(list_names(at("out")), IsEmpty());
}

TEST_F(BatchRun, LinkedReadmeIsReadButLinkedDirectoriesAreNotEntered) {
  write_tree(dir.path(), {{"in/docs/intro.md", "# linked\n"}, {"hidden/sub/README.md", "# hidden\n"}});
  fs::create_directories(at("in/a"));
  // The target is relative to in/a and so leads to in/docs/intro.md. It stays inside the input
  // directory, unlike the /dev/zero link in the test of failing conversions, and is therefore
  // accepted.
  fs::create_symlink("../docs/intro.md", at("in/a/README.md"));
  fs::create_directory_symlink(at("hidden"), at("in/link"));
  const VelmarkRun result = run({"in"});
  EXPECT_EQ(result.status, 0);
  EXPECT_THAT(result.err, IsEmpty());
  EXPECT_THAT(list_names(at("out")), ElementsAre("a"));
  EXPECT_EQ(read_text_file(at("out/a")), expected_output("# linked\n"));

  // A root that links to a directory is walked into.
  fs::create_directory_symlink(at("hidden"), at("root-link"));
  // "hidden" has no README of its own, so the single output comes from hidden/sub, one level below
  // the linked root.
  const VelmarkRun rooted = run({"root-link", "-o", "out2"});
  EXPECT_THAT(list_names(at("out2")), ElementsAre("sub"));
}

TEST_F(BatchRun, SocketNamedReadmeIsReportedAndTheRunGoesOn) {
  write_tree(dir.path(), {{"in/fine/README.md", "y\n"}});
  fs::create_directories(at("in/sock"));
  const std::string socket_path = at("in/sock/README.md").string();
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path is a small fixed array. The strict comparison leaves room for a terminating zero,
  // which copy() doesn't write; it comes from the zero-initialised address.
  ASSERT_LT(socket_path.size(), sizeof(address.sun_path));
  socket_path.copy(address.sun_path, socket_path.size());
  // Binding is what creates the socket file at this path, so the directory in/sock has to exist by
  // now.
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  const VelmarkRun result = run({"in"});
  ::close(fd);
  EXPECT_EQ(result.status, 1);
  const auto reports = worker_reports(result.err);
  ASSERT_EQ(reports.size(), 1u) << result.err;
  // Just the prefix is checked, which leaves the exact error for opening a socket open.
  EXPECT_THAT(message_of(reports[0]), HasSubstr(UNEXPECTED));
  EXPECT_THAT(list_names(at("out")), ElementsAre("fine"));
}

}  // namespace
}  // namespace velmark
