// Argument vectors against the exact text, stream and status they produce, read
// in-process with no colour (streams are not terminals, environment empty).
#include "cli/parse.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "velmark/version.h"

namespace velmark {
namespace {

// The two spaces after <INPUT_DIR> are part of the expected output: the argument has no
// description, but the gap before one is still printed. An editor that strips trailing spaces must
// not reach them, which is one reason for the quoted lines.
const std::string HELP =
    "Usage: velmark [OPTIONS] <INPUT_DIR>\n"
    "\n"
    "Arguments:\n"
    "  <INPUT_DIR>  \n"
    "\n"
    "Options:\n"
    "  -o, --output-dir <OUTPUT_DIR>  [default: out]\n"
    "  -h, --help                     Print help\n"
    "  -V, --version                  Print version\n";

// The name here is fixed and does not follow the invoked file name, unlike the one in usage lines.
const std::string VERSION_LINE = "velmark " VELMARK_VERSION_STRING "\n";
// Begins with the blank line that separates it from whatever stands before it and ends with the
// message's only closing line feed, so the builders below add neither. It has to be defined above
// the constants that use it at start-up.
const std::string MORE = "\n\nFor more information, try '--help'.\n";
// Used where the message points to no particular option; the other usage lines are put together by
// the builders below.
const std::string GENERIC_USAGE = "\n\nUsage: velmark [OPTIONS] <INPUT_DIR>";

// The usage line is passed in because it repeats the options already given: after "-o x" it reads
// "velmark --output-dir <OUTPUT_DIR> <INPUT_DIR>".
std::string missing_input(const std::string& usage) {
  return "error: the following required arguments were not provided:\n  <INPUT_DIR>\n\nUsage: " + usage +
         MORE;
}
// For a surplus positional. It has no tip, since neither "--" nor another spelling would make the
// word acceptable.
std::string unexpected(const std::string& word) {
  return "error: unexpected argument '" + word + "' found" + GENERIC_USAGE + MORE;
}
// The two parameters differ for a cluster of short options: "-xyz" is reported as '-x', while the
// tip repeats the full word as '-- -xyz'.
std::string unknown(const std::string& named, const std::string& word) {
  return "error: unexpected argument '" + named + "' found\n\n  tip: to pass '" + word +
         "' as a value, use '-- " + word + "'" + GENERIC_USAGE + MORE;
}
// The usage line shows the suggested option as if it had been given. The word is echoed with any
// value attached, so "--outputdir=x" appears whole although the suggestion is just "--output-dir".
std::string similar(const std::string& word, const std::string& suggestion, const std::string& usage) {
  return "error: unexpected argument '" + word + "' found\n\n  tip: a similar argument exists: '" +
         suggestion + "'\n\nUsage: velmark " + usage + " <INPUT_DIR>" + MORE;
}
// This message has no usage line; the closing hint follows directly.
std::string value_required(const std::string& form) {
  return "error: a value is required for '" + form + "' but none was supplied" + MORE;
}
const std::string OUTPUT_VALUE_REQUIRED = value_required("--output-dir <OUTPUT_DIR>");
const std::string REPEATED =
    "error: the argument '--output-dir <OUTPUT_DIR>' cannot be used multiple times" + GENERIC_USAGE + MORE;

// Here argv includes the program word, and it may be empty, as the fallback test below relies on.
std::variant<Args, EarlyExit> parse_words(std::vector<std::string> argv) {
  return parse_command_line(argv, ColorEnv{}, StreamTerminals{});
}

// The default is a full path, while the expected usage lines say just "velmark", so each error row
// with a usage line also checks that the directory is dropped.
std::vector<std::string> with_program(std::vector<std::string> words,
                                      std::string program = "/usr/bin/velmark") {
  words.insert(words.begin(), std::move(program));
  return words;
}

// One command line that ends early, without its program word, and everything it must produce.
struct ExitCase {
  std::vector<std::string> words;
  OutputStream stream;
  std::string text;
  int status;
};

// Names a failing row by its words, which are far shorter than the expected text.
void PrintTo(const ExitCase& c, std::ostream* out) { *out << testing::PrintToString(c.words); }

class ExitingCommandLine : public testing::TestWithParam<ExitCase> {};

TEST_P(ExitingCommandLine, PrintsTextOnStreamAndExits) {
  const ExitCase& c = GetParam();
  const auto result = parse_words(with_program(c.words));
  // The assertion stops the test here, since std::get below would throw on a successful parse.
  ASSERT_TRUE(std::holds_alternative<EarlyExit>(result));
  const EarlyExit& early = std::get<EarlyExit>(result);
  EXPECT_EQ(early.text, c.text);
  EXPECT_EQ(early.stream, c.stream);
  EXPECT_EQ(early.status, c.status);
}

constexpr OutputStream OUT = OutputStream::Stdout;
constexpr OutputStream ERR = OutputStream::Stderr;

// Letters of a cluster act in turn too, so "-hx" prints help before the unknown x is reached and
// "-Vh" prints the version. In the last row no input directory is given, yet the version wins,
// because a missing argument is reported only after all words have been read.
INSTANTIATE_TEST_SUITE_P(HelpAndVersion, ExitingCommandLine,
                         testing::Values(ExitCase{{"--help"}, OUT, HELP, 0}, ExitCase{{"-h"}, OUT, HELP, 0},
                                         // Help acts when read: later words are never looked at.
                                         ExitCase{{"a", "-h", "b", "--bogus"}, OUT, HELP, 0},
                                         ExitCase{{"-hx"}, OUT, HELP, 0},
                                         ExitCase{{"-V", "extra", "words"}, OUT, VERSION_LINE, 0},
                                         ExitCase{{"--version"}, OUT, VERSION_LINE, 0},
                                         ExitCase{{"-Vh"}, OUT, VERSION_LINE, 0},
                                         ExitCase{{"-o", "x", "-V"}, OUT, VERSION_LINE, 0}));

// In "-o -- x" the word after "--" becomes the output directory, which leaves the input missing.
// In "-- a --" options have already ended, so the second "--" is an ordinary, surplus positional.
// Where a value is due, a known option such as "-V" or "-hx" means that the value is missing,
// while an unknown one is reported as unknown. In "-ox --output-dir=y a" the repetition is
// reported although the input directory still follows.
INSTANTIATE_TEST_SUITE_P(
    UsageErrors, ExitingCommandLine,
    testing::Values(
        ExitCase{{}, ERR, missing_input("velmark <INPUT_DIR>"), 2},
        ExitCase{{"-o", "x"}, ERR, missing_input("velmark --output-dir <OUTPUT_DIR> <INPUT_DIR>"), 2},
        ExitCase{{"-o", "--", "x"}, ERR, missing_input("velmark --output-dir <OUTPUT_DIR> <INPUT_DIR>"), 2},
        ExitCase{{"a", "b"}, ERR, unexpected("b"), 2}, ExitCase{{"--", "a", "--"}, ERR, unexpected("--"), 2},
        // A second positional is unexpected even when it is empty.
        ExitCase{{"a", ""}, ERR, unexpected(""), 2},
        ExitCase{{"--quiet"}, ERR, unknown("--quiet", "--quiet"), 2},
        ExitCase{{"-x"}, ERR, unknown("-x", "-x"), 2},
        // The first unknown letter of a cluster is named; the tip repeats the word.
        ExitCase{{"-xyz"}, ERR, unknown("-x", "-xyz"), 2}, ExitCase{{"-é"}, ERR, unknown("-é", "-é"), 2},
        ExitCase{{"--output"}, ERR, similar("--output", "--output-dir", "--output-dir <OUTPUT_DIR>"), 2},
        ExitCase{
            {"--outputdir=x"}, ERR, similar("--outputdir=x", "--output-dir", "--output-dir <OUTPUT_DIR>"), 2},
        ExitCase{{"--verbose"}, ERR, similar("--verbose", "--version", "--version"), 2},
        ExitCase{{"--hlep"}, ERR, similar("--hlep", "--help", "--help"), 2},
        // Flags take no value, so a value makes the word unrecognised.
        ExitCase{{"--help=yes"}, ERR, similar("--help=yes", "--help", "--help"), 2},
        ExitCase{{"--=x"}, ERR, unknown("--=x", "--=x"), 2},
        // An error in an earlier word wins over help and version.
        ExitCase{{"--bogus", "--help"}, ERR, unknown("--bogus", "--bogus"), 2},
        ExitCase{{"a", "b", "-V"}, ERR, unexpected("b"), 2},
        ExitCase{{"a", "-o", "-V"}, ERR, OUTPUT_VALUE_REQUIRED, 2},
        ExitCase{{"a", "-o", "--help"}, ERR, OUTPUT_VALUE_REQUIRED, 2},
        ExitCase{{"a", "-o", "-hx"}, ERR, OUTPUT_VALUE_REQUIRED, 2},
        ExitCase{{"a", "-o", "--output-dir=b"}, ERR, OUTPUT_VALUE_REQUIRED, 2},
        ExitCase{{"a", "-o"}, ERR, OUTPUT_VALUE_REQUIRED, 2},
        ExitCase{{"a", "--output-dir"}, ERR, OUTPUT_VALUE_REQUIRED, 2},
        ExitCase{{"a", "-o", "--"}, ERR, OUTPUT_VALUE_REQUIRED, 2},
        ExitCase{{"a", "-o", "--", ""}, ERR, OUTPUT_VALUE_REQUIRED, 2},
        // An unknown option where the value should be is reported as itself.
        ExitCase{{"a", "-o", "-x"}, ERR, unknown("-x", "-x"), 2},
        ExitCase{
            {"a", "-o", "--outpt"}, ERR, similar("--outpt", "--output-dir", "--output-dir <OUTPUT_DIR>"), 2},
        ExitCase{{""}, ERR, value_required("<INPUT_DIR>"), 2},
        ExitCase{{"a", "-o", ""}, ERR, OUTPUT_VALUE_REQUIRED, 2},
        ExitCase{{"a", "-o="}, ERR, OUTPUT_VALUE_REQUIRED, 2},
        ExitCase{{"a", "--output-dir="}, ERR, OUTPUT_VALUE_REQUIRED, 2},
        ExitCase{{"a", "-o", "x", "-o", "y"}, ERR, REPEATED, 2},
        ExitCase{{"-ox", "--output-dir=y", "a"}, ERR, REPEATED, 2},
        // The repetition is found at the second option, before its value.
        ExitCase{{"a", "-o", "x", "-o"}, ERR, REPEATED, 2}));

// A command line that is accepted, with the two paths it must give; "out" is the output directory
// when no option names one.
struct ArgsCase {
  std::vector<std::string> words;
  std::string input_dir;
  std::string output_dir;
};

void PrintTo(const ArgsCase& c, std::ostream* out) { *out << testing::PrintToString(c.words); }

class AcceptedCommandLine : public testing::TestWithParam<ArgsCase> {};

TEST_P(AcceptedCommandLine, GivesPaths) {
  const ArgsCase& c = GetParam();
  const auto result = parse_words(with_program(c.words));
  // The message after the assertion is evaluated only when it fails, and then the result does hold
  // an EarlyExit to read.
  ASSERT_TRUE(std::holds_alternative<Args>(result)) << std::get<EarlyExit>(result).text;
  // The native strings are compared because path equality works by components and would accept
  // "a/b" for "a//b".
  EXPECT_EQ(std::get<Args>(result).input_dir.native(), c.input_dir);
  EXPECT_EQ(std::get<Args>(result).output_dir.native(), c.output_dir);
}

// A dash alone is an ordinary word, both as input and as value. In "-o -- x -h" the "--" ends
// options for good: x is the value, and "-h" is then the input directory, not a call for help. The
// rows with bytes that are not UTF-8 check that paths pass through unchanged, in contrast to the
// echoed words tested at the end.
INSTANTIATE_TEST_SUITE_P(
    Paths, AcceptedCommandLine,
    testing::Values(ArgsCase{{"a"}, "a", "out"}, ArgsCase{{"a", "-o=b"}, "a", "b"},
                    ArgsCase{{"a", "-ob"}, "a", "b"}, ArgsCase{{"a", "--output-dir=b"}, "a", "b"},
                    ArgsCase{{"a", "--output-dir", "b"}, "a", "b"}, ArgsCase{{"-o", "b", "a"}, "a", "b"},
                    // Only one leading "=" is dropped; later ones belong to the value.
                    ArgsCase{{"a", "-o==b"}, "a", "=b"}, ArgsCase{{"a", "--output-dir==b"}, "a", "=b"},
                    ArgsCase{{"--", "-dir"}, "-dir", "out"}, ArgsCase{{"-"}, "-", "out"},
                    ArgsCase{{"a", "-o", "-"}, "a", "-"},
                    // "--" in the value's place ends options, the word after it is the value.
                    ArgsCase{{"a", "-o", "--", "-V"}, "a", "-V"},
                    ArgsCase{{"-o", "--", "x", "-h"}, "-h", "x"},
                    // Paths are kept as typed: neither normalised nor decoded.
                    ArgsCase{{"./a//b/", "-o", "../x"}, "./a//b/", "../x"},
                    ArgsCase{{"\xff\xfe", "-o", "\xc0x"}, "\xff\xfe", "\xc0x"},
                    ArgsCase{{"-o\x80", "\xed\xa0\x80"}, "\xed\xa0\x80", "\x80"}));

// Covers a name given with a directory and one given bare; both show as "mdconv" in usage lines.
TEST(CommandLineProgramName, UsageLinesShowTheInvokedFileNameButVersionDoesNot) {
  const auto error = parse_words(with_program({}, "/opt/tools/mdconv"));
  EXPECT_EQ(std::get<EarlyExit>(error).text, missing_input("mdconv <INPUT_DIR>"));
  const auto help = parse_words(with_program({"-h"}, "mdconv"));
  EXPECT_TRUE(std::get<EarlyExit>(help).text.starts_with("Usage: mdconv [OPTIONS] <INPUT_DIR>\n\n"));
  const auto version = parse_words(with_program({"-V"}, "mdconv"));
  EXPECT_EQ(std::get<EarlyExit>(version).text, VERSION_LINE);
}

TEST(CommandLineProgramName, FallsBackToCommandNameWhenUnusable) {
  // Three ways to have no usable name: an empty word, a last part that is not valid UTF-8, and a
  // path ending in a slash, which has no last part. Valid UTF-8 outside ASCII is kept, as the
  // check after the loop shows.
  for (const std::string invocation : {"", "/tmp/\xff\xfe", "tools/"}) {
    EXPECT_EQ(program_name(invocation), "velmark") << invocation;
  }
  EXPECT_EQ(program_name("./bin/äpfel"), "äpfel");
  // With no words at all, not even the program's, the parse must still give the usual error for
  // the missing input.
  const auto no_invocation = parse_words({});
  EXPECT_EQ(std::get<EarlyExit>(no_invocation).text, missing_input("velmark <INPUT_DIR>"));
}

// Messages are text, so the invalid byte becomes U+FFFD in them, both where the word is named and
// in the tip that repeats it.
TEST(CommandLineEcho, InvalidUtf8InEchoedWordsIsShownAsReplacementCharacter) {
  EXPECT_EQ(std::get<EarlyExit>(parse_words(with_program({"a", "b\xff"}))).text, unexpected("b\uFFFD"));
  EXPECT_EQ(std::get<EarlyExit>(parse_words(with_program({"-\xff"}))).text, unknown("-\uFFFD", "-\uFFFD"));
}

}  // namespace
}  // namespace velmark
