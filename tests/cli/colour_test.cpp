// Colour of help and usage errors: the rule order, the stream each message is
// decided for, and the exact escape bytes of every message kind.
#include "cli/colour.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "cli/parse.h"
#include "velmark/version.h"

namespace velmark {
namespace {

// One row of the rule table: the variables that are set, whether the stream is a terminal, and the
// answer expected. A variable left out of env counts as unset, which differs from one set to the
// empty string.
struct ColourCase {
  const char* name;
  ColorEnv env;
  bool terminal;
  bool coloured;
};

// GoogleTest finds this by argument lookup and prints a failing row by its name.
void PrintTo(const ColourCase& c, std::ostream* out) { *out << c.name; }

class ColourRules : public testing::TestWithParam<ColourCase> {};

TEST_P(ColourRules, FirstMatchingRuleDecides) {
  const ColourCase& c = GetParam();
  EXPECT_EQ(colour_enabled(c.env, c.terminal), c.coloured) << c.name;
}

// Read together, the rows give the order: a non-empty NO_COLOR turns colour off; then
// CLICOLOR_FORCE with any value but "0", even an empty one, turns it on for pipes too; then
// CLICOLOR=0 turns it off. After that a terminal is required, and TERM, CLICOLOR or CI can enable
// colour on it. Test names may hold no spaces, so rows are named by index from 0: "dumb TERM" runs
// as Row5.
INSTANTIATE_TEST_SUITE_P(
    Table, ColourRules,
    testing::Values(
        ColourCase{"nothing set, terminal", {}, true, false},
        ColourCase{"nothing set, pipe", {}, false, false},
        ColourCase{"TERM on terminal", {.term = "xterm"}, true, true},
        ColourCase{"TERM on pipe", {.term = "xterm"}, false, false},
        ColourCase{"empty TERM counts as set", {.term = ""}, true, true},
        ColourCase{"dumb TERM", {.term = "dumb"}, true, false},
        ColourCase{"dumb TERM with CI", {.term = "dumb", .ci = ""}, true, true},
        ColourCase{"dumb TERM with CLICOLOR", {.clicolor = "1", .term = "dumb"}, true, true},
        ColourCase{"CLICOLOR=0 beats TERM", {.clicolor = "0", .term = "xterm"}, true, false},
        ColourCase{"CLICOLOR_FORCE on pipe", {.clicolor_force = "1"}, false, true},
        ColourCase{"empty CLICOLOR_FORCE forces", {.clicolor_force = ""}, false, true},
        ColourCase{"CLICOLOR_FORCE beats CLICOLOR=0", {.clicolor_force = "1", .clicolor = "0"}, false, true},
        ColourCase{"CLICOLOR_FORCE=0 falls through", {.clicolor_force = "0", .term = "xterm"}, true, true},
        ColourCase{"CLICOLOR_FORCE=0 on pipe", {.clicolor_force = "0"}, false, false},
        ColourCase{"NO_COLOR beats force", {.no_color = "1", .clicolor_force = "1"}, true, false},
        ColourCase{"empty NO_COLOR is ignored", {.no_color = "", .clicolor_force = "1"}, false, true}),
    [](const testing::TestParamInfo<ColourCase>& row) { return "Row" + std::to_string(row.index); });

// The styles are terminal escape codes: 1 is bold, 4 underline, 31 red, 32 green, 33 yellow, and 0
// resets them all. Bold and underline are two separate sequences here, and the tests compare
// bytes, so a merged "1;4" would not match.
const std::string HEADING = "\x1b[1m\x1b[4m";
const std::string LITERAL = "\x1b[1m";
const std::string ERROR = "\x1b[1m\x1b[31m";
const std::string VALID = "\x1b[32m";
const std::string INVALID = "\x1b[33m";
const std::string RESET = "\x1b[0m";

// Every styled piece closes with its own reset, so styles never nest or run on into the text after
// them. The strings below call this while the program starts, in the order they are defined, so
// they must stay below the style constants.
std::string styled(const std::string& style, const std::string& text) { return style + text + RESET; }

// The quotes around the option stay outside the style, as they do in the error messages below.
const std::string MORE = "\n\nFor more information, try '" + styled(LITERAL, "--help") + "'.\n";
// Only the heading and the program name are styled; the placeholders stay plain. There is no line
// feed at the end, because MORE follows and begins with a blank line.
const std::string GENERIC_USAGE =
    "\n\n" + styled(HEADING, "Usage:") + " " + styled(LITERAL, "velmark") + " [OPTIONS] <INPUT_DIR>";

// Adds the program word and expects the parse to end early with a message. If it gives paths
// instead, the expectation is reported and std::get throws, which ends the test.
EarlyExit run(std::vector<std::string> words, ColorEnv env, StreamTerminals terminals) {
  words.insert(words.begin(), "velmark");
  auto result = parse_command_line(words, env, terminals);
  EXPECT_TRUE(std::holds_alternative<EarlyExit>(result));
  return std::get<EarlyExit>(std::move(result));
}

// Forcing colour makes the result independent of the terminals passed in, so the tests for exact
// bytes can leave those empty.
const ColorEnv FORCED{.clicolor_force = "1"};

// Padding lies outside the styles and is counted on visible characters: "-h, --help" is 10 wide
// and gets 21 spaces, "-V, --version" is 13 wide and gets 18, so both descriptions start 31
// columns after the indent, as in the plain help.
TEST(ColouredCommandLine, HelpText) {
  const std::string expected =
      styled(HEADING, "Usage:") + " " + styled(LITERAL, "velmark") + " [OPTIONS] <INPUT_DIR>\n\n" +
      styled(HEADING, "Arguments:") + "\n  <INPUT_DIR>  \n\n" + styled(HEADING, "Options:") + "\n  " +
      styled(LITERAL, "-o") + ", " + styled(LITERAL, "--output-dir") + " <OUTPUT_DIR>  [default: out]\n  " +
      styled(LITERAL, "-h") + ", " + styled(LITERAL, "--help") + "                     Print help\n  " +
      styled(LITERAL, "-V") + ", " + styled(LITERAL, "--version") + "                  Print version\n";
  EXPECT_EQ(run({"--help"}, FORCED, {}).text, expected);
}

TEST(ColouredCommandLine, VersionIsNeverStyled) {
  // Colour is forced and both streams are terminals, yet the line holds no escape.
  EXPECT_EQ(run({"-V"}, FORCED, {true, true}).text, "velmark " VELMARK_VERSION_STRING "\n");
}

// TERM alone allows colour only on a terminal, so an escape byte in the text shows which stream
// was consulted. Help follows stdout; the empty command line, an error for the missing input
// directory, follows stderr. Each is also tried with only the other stream a terminal and must
// then be plain.
TEST(ColouredCommandLine, EachMessageIsDecidedForItsOwnStream) {
  const ColorEnv term{.term = "xterm-256color"};
  EXPECT_NE(run({"-h"}, term, {.stdout_is_terminal = true}).text.find('\x1b'), std::string::npos);
  EXPECT_EQ(run({"-h"}, term, {.stderr_is_terminal = true}).text.find('\x1b'), std::string::npos);
  EXPECT_NE(run({}, term, {.stderr_is_terminal = true}).text.find('\x1b'), std::string::npos);
  EXPECT_EQ(run({}, term, {.stdout_is_terminal = true}).text.find('\x1b'), std::string::npos);
}

struct ErrorCase {
  std::vector<std::string> words;
  std::string text;
};

// Prints the words alone, since the expected text is full of escapes.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << testing::PrintToString(c.words); }

class ColouredErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ColouredErrors, ExactBytes) {
  const EarlyExit early = run(GetParam().words, FORCED, {});
  EXPECT_EQ(early.text, GetParam().text);
  EXPECT_EQ(early.status, 2);
}

// The colon belongs to the styled part, while the space after it comes behind the reset.
const std::string ERROR_WORD = styled(ERROR, "error:") + " ";
const std::string TIP = "\n\n  " + styled(VALID, "tip:") + " ";

// Yellow marks what was wrong in the input and green what would put it right. In the "-xy" row
// both "-x" and the whole word are yellow, and the replacement "-- -xy" is green as one piece. A
// missing value is neither: its option form is bold, and that message goes straight to the closing
// hint without a usage line.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, ColouredErrors,
    testing::Values(ErrorCase{{"-o", "x"},
                              ERROR_WORD + "the following required arguments were not provided:\n  " +
                                  styled(VALID, "<INPUT_DIR>") + "\n\n" + styled(HEADING, "Usage:") + " " +
                                  styled(LITERAL, "velmark") + " " + styled(LITERAL, "--output-dir") +
                                  " <OUTPUT_DIR> <INPUT_DIR>" + MORE},
                    ErrorCase{{"a", "b"},
                              ERROR_WORD + "unexpected argument '" + styled(INVALID, "b") + "' found" +
                                  GENERIC_USAGE + MORE},
                    ErrorCase{{"-xy"},
                              ERROR_WORD + "unexpected argument '" + styled(INVALID, "-x") + "' found" + TIP +
                                  "to pass '" + styled(INVALID, "-xy") + "' as a value, use '" +
                                  styled(VALID, "-- -xy") + "'" + GENERIC_USAGE + MORE},
                    ErrorCase{{"--output"},
                              ERROR_WORD + "unexpected argument '" + styled(INVALID, "--output") + "' found" +
                                  TIP + "a similar argument exists: '" + styled(VALID, "--output-dir") +
                                  "'\n\n" + styled(HEADING, "Usage:") + " " + styled(LITERAL, "velmark") +
                                  " " + styled(LITERAL, "--output-dir") + " <OUTPUT_DIR> <INPUT_DIR>" + MORE},
                    ErrorCase{{"a", "-o"},
                              ERROR_WORD + "a value is required for '" +
                                  styled(LITERAL, "--output-dir <OUTPUT_DIR>") + "' but none was supplied" +
                                  MORE},
                    ErrorCase{{""},
                              ERROR_WORD + "a value is required for '" + styled(LITERAL, "<INPUT_DIR>") +
                                  "' but none was supplied" + MORE},
                    ErrorCase{{"a", "-ox", "-oy"},
                              ERROR_WORD + "the argument '" + styled(INVALID, "--output-dir <OUTPUT_DIR>") +
                                  "' cannot be used multiple times" + GENERIC_USAGE + MORE}));

}  // namespace
}  // namespace velmark
