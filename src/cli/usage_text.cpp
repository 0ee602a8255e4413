#include "cli/usage_text.h"

#include <algorithm>
#include <array>

#include "text/printable.h"

namespace velmark {
namespace {

constexpr std::string_view INPUT_VALUE = "<INPUT_DIR>";
constexpr std::string_view OUTPUT_VALUE = "<OUTPUT_DIR>";

struct OptionRow {
  std::string_view short_form;
  std::string_view long_form;
  std::string_view value;  // empty for a flag
  std::string_view help;
  std::string_view default_value;  // empty for none
};

// Definition order first, then the built-in flags by their short letter.
constexpr std::array<OptionRow, 3> OPTION_ROWS{{
    {"-o", "--output-dir", OUTPUT_VALUE, "", "out"},
    {"-h", "--help", "", "Print help", ""},
    {"-V", "--version", "", "Print version", ""},
}};

constexpr std::size_t entry_width(const OptionRow& row) {
  return row.long_form.size() + (row.value.empty() ? 0 : 1 + row.value.size());
}

// Two blanks, "-x, ", the widest long form with its value, two blanks.
constexpr std::size_t OPTION_HELP_COLUMN =
    2 + 4 +
    std::max({entry_width(OPTION_ROWS[0]), entry_width(OPTION_ROWS[1]), entry_width(OPTION_ROWS[2])}) + 2;
static_assert(OPTION_HELP_COLUMN == 33);

void add_option_usage(StyledMessage& msg, KnownOption option) {
  switch (option) {
    case KnownOption::OutputDir:
      msg.add(HelpStyle::Literal, "--output-dir").add(" ").add(OUTPUT_VALUE);
      return;
    case KnownOption::Help:
      msg.add(HelpStyle::Literal, "--help");
      return;
    case KnownOption::Version:
      msg.add(HelpStyle::Literal, "--version");
      return;
  }
}

StyledMessage error_start() {
  StyledMessage msg;
  msg.add(HelpStyle::Error, "error:").add(" ");
  return msg;
}

void add_tip(StyledMessage& msg) { msg.add("\n\n  ").add(HelpStyle::Valid, "tip:").add(" "); }

void add_usage_start(StyledMessage& msg, std::string_view program) {
  msg.add("\n\n").add(HelpStyle::Heading, "Usage:").add(" ").add(HelpStyle::Literal, program);
}

void add_generic_usage(StyledMessage& msg, std::string_view program) {
  add_usage_start(msg, program);
  msg.add(" [OPTIONS] ").add(INPUT_VALUE);
}

StyledMessage& finish(StyledMessage& msg) {
  return msg.add("\n\nFor more information, try '").add(HelpStyle::Literal, "--help").add("'.\n");
}

}  // namespace

StyledMessage help_text(std::string_view program) {
  StyledMessage msg;
  msg.add(HelpStyle::Heading, "Usage:").add(" ").add(HelpStyle::Literal, program);
  msg.add(" [OPTIONS] ").add(INPUT_VALUE).add("\n\n");
  msg.add(HelpStyle::Heading, "Arguments:").add("\n");
  // The only positional is also the widest, so two blanks separate it from its
  // (empty) help column; the trailing blanks are part of the text.
  msg.add("  ").add(INPUT_VALUE).add("  \n\n");
  msg.add(HelpStyle::Heading, "Options:").add("\n");
  for (const OptionRow& row : OPTION_ROWS) {
    msg.add("  ").add(HelpStyle::Literal, row.short_form).add(", ").add(HelpStyle::Literal, row.long_form);
    if (!row.value.empty()) msg.add(" ").add(row.value);
    msg.add(std::string(OPTION_HELP_COLUMN - 6 - entry_width(row), ' '));
    msg.add(row.help);
    if (!row.default_value.empty()) {
      if (!row.help.empty()) msg.add(" ");
      msg.add("[default: ").add(row.default_value).add("]");
    }
    msg.add("\n");
  }
  return msg;
}

StyledMessage version_text() {
  StyledMessage msg;
  msg.add(COMMAND_NAME).add(" ").add(PROGRAM_VERSION).add("\n");
  return msg;
}

StyledMessage missing_input_dir_error(std::string_view program, bool output_dir_given) {
  StyledMessage msg = error_start();
  msg.add("the following required arguments were not provided:\n  ").add(HelpStyle::Valid, INPUT_VALUE);
  add_usage_start(msg, program);
  if (output_dir_given) {
    msg.add(" ");
    add_option_usage(msg, KnownOption::OutputDir);
  }
  msg.add(" ").add(INPUT_VALUE);
  return finish(msg);
}

StyledMessage unexpected_value_error(std::string_view program, std::string_view word) {
  StyledMessage msg = error_start();
  msg.add("unexpected argument '").add(HelpStyle::Invalid, printable(word)).add("' found");
  add_generic_usage(msg, program);
  return finish(msg);
}

StyledMessage unknown_option_error(std::string_view program, std::string_view named, std::string_view word) {
  StyledMessage msg = error_start();
  msg.add("unexpected argument '").add(HelpStyle::Invalid, printable(named)).add("' found");
  add_tip(msg);
  msg.add("to pass '").add(HelpStyle::Invalid, printable(word)).add("' as a value, use '");
  msg.add(HelpStyle::Valid, "-- " + printable(word)).add("'");
  add_generic_usage(msg, program);
  return finish(msg);
}

StyledMessage similar_option_error(std::string_view program, std::string_view word, KnownOption similar) {
  StyledMessage msg = error_start();
  msg.add("unexpected argument '").add(HelpStyle::Invalid, printable(word)).add("' found");
  add_tip(msg);
  const std::string_view long_form = similar == KnownOption::OutputDir ? "--output-dir"
                                     : similar == KnownOption::Help    ? "--help"
                                                                       : "--version";
  msg.add("a similar argument exists: '").add(HelpStyle::Valid, long_form).add("'");
  add_usage_start(msg, program);
  msg.add(" ");
  add_option_usage(msg, similar);
  msg.add(" ").add(INPUT_VALUE);
  return finish(msg);
}

StyledMessage missing_value_error(ValueOwner owner) {
  StyledMessage msg = error_start();
  msg.add("a value is required for '");
  msg.add(HelpStyle::Literal, owner == ValueOwner::OutputDir ? "--output-dir <OUTPUT_DIR>" : INPUT_VALUE);
  msg.add("' but none was supplied");
  return finish(msg);
}

StyledMessage repeated_output_dir_error(std::string_view program) {
  StyledMessage msg = error_start();
  msg.add("the argument '").add(HelpStyle::Invalid, "--output-dir <OUTPUT_DIR>");
  msg.add("' cannot be used multiple times");
  add_generic_usage(msg, program);
  return finish(msg);
}

}  // namespace velmark
