/*
 * Composes the help, the version line and the usage errors as styled pieces, leaving the choice of
 * colour to whoever renders them. An error is built in a fixed order: the "error:" start, the
 * message, a tip and a usage line where they apply, and the closing pointer to the help option.
 * Small helpers append these shared parts to the message they are handed. Option names, values and
 * defaults come from the option table, and words the user typed pass through printable first.
 */
#include "cli/usage_text.h"

#include <algorithm>

#include "text/printable.h"

namespace velmark {
namespace {

// Counts bytes, which equal columns as long as the table's names are ASCII. "--output-dir
// <OUTPUT_DIR>" gives 12 + 1 + 12 = 25, the flag "--help" just 6.
constexpr std::size_t entry_width(const OptionEntry& entry) {
  return entry.long_form.size() + (entry.takes_value() ? 1 + entry.value.size() : 0);
}

constexpr std::size_t widest_entry() {
  std::size_t widest = 0;
  for (const OptionEntry& entry : OPTIONS) widest = std::max(widest, entry_width(entry));
  return widest;
}

// Two blanks, "-x, ", the widest long form with its value, two blanks. The help
// text's columns are part of its bytes; a new option must not move them unseen.
constexpr std::size_t OPTION_HELP_COLUMN = 2 + 4 + widest_entry() + 2;
// With the widest entry at 25 the sum is 2 + 4 + 25 + 2 = 33; a longer option stops the build
// here.
static_assert(OPTION_HELP_COLUMN == 33);

// The usage form with only the option's name styled.
void add_option_usage(StyledMessage& msg, KnownOption option) {
  const OptionEntry& entry = entry_of(option);
  msg.add(HelpStyle::Literal, entry.long_form);
  if (entry.takes_value()) msg.add(" ").add(entry.value);
}

StyledMessage error_start() {
  StyledMessage msg;
  msg.add(HelpStyle::Error, "error:").add(" ");
  return msg;
}

void add_tip(StyledMessage& msg) { msg.add("\n\n  ").add(HelpStyle::Valid, "tip:").add(" "); }

// Ends right after the program name with no blank, so whatever follows has to bring its own
// leading space.
void add_usage_start(StyledMessage& msg, std::string_view program) {
  msg.add("\n\n").add(HelpStyle::Heading, "Usage:").add(" ").add(HelpStyle::Literal, program);
}

void add_generic_usage(StyledMessage& msg, std::string_view program) {
  add_usage_start(msg, program);
  msg.add(" [OPTIONS] ").add(INPUT_VALUE);
}

// Has to be the last step, since it writes the final newline. It returns the caller's own message
// by reference, and the callers return that by value, so they hand out a copy and not a dangling
// reference.
StyledMessage& finish(StyledMessage& msg) {
  return msg.add("\n\nFor more information, try '")
      .add(HelpStyle::Literal, entry_of(KnownOption::Help).long_form)
      .add("'.\n");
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
  for (const OptionEntry& entry : OPTIONS) {
    msg.add("  ")
        .add(HelpStyle::Literal, entry.short_form)
        .add(", ")
        .add(HelpStyle::Literal, entry.long_form);
    if (entry.takes_value()) msg.add(" ").add(entry.value);
    // The 6 stands for the two blanks and "-x, " already written. "--help" is padded with 33 - 6 -
    // 6 = 21 blanks and the widest entry with 2, so the unsigned subtraction cannot wrap.
    msg.add(std::string(OPTION_HELP_COLUMN - 6 - entry_width(entry), ' '));
    msg.add(entry.help);
    if (!entry.default_value.empty()) {
      // The blank only separates a help text from the default; without help, "[default: out]"
      // starts right at the help column.
      if (!entry.help.empty()) msg.add(" ");
      msg.add("[default: ").add(entry.default_value).add("]");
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

// With the output option given, the usage line reads "Usage: velmark --output-dir <OUTPUT_DIR>
// <INPUT_DIR>", showing the option's placeholder and not the value typed.
StyledMessage missing_input_dir_error(std::string_view program, std::span<const KnownOption> given) {
  StyledMessage msg = error_start();
  msg.add("the following required arguments were not provided:\n  ").add(HelpStyle::Valid, INPUT_VALUE);
  add_usage_start(msg, program);
  for (const KnownOption option : given) {
    msg.add(" ");
    add_option_usage(msg, option);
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

// For the cluster "-xo" with x unknown, the error names "-x" while the tip suggests "-- -xo",
// because the whole word is what would be passed as a value.
StyledMessage unknown_option_error(std::string_view program, std::string_view named, std::string_view word) {
  StyledMessage msg = error_start();
  msg.add("unexpected argument '").add(HelpStyle::Invalid, printable(named)).add("' found");
  add_tip(msg);
  msg.add("to pass '").add(HelpStyle::Invalid, printable(word)).add("' as a value, use '");
  msg.add(HelpStyle::Valid, "-- " + printable(word)).add("'");
  add_generic_usage(msg, program);
  return finish(msg);
}

// The usage line shows the suggested option in full, with its value placeholder if it takes one,
// in place of the generic "[OPTIONS]".
StyledMessage similar_option_error(std::string_view program, std::string_view word, KnownOption similar) {
  StyledMessage msg = error_start();
  msg.add("unexpected argument '").add(HelpStyle::Invalid, printable(word)).add("' found");
  add_tip(msg);
  msg.add("a similar argument exists: '").add(HelpStyle::Valid, entry_of(similar).long_form).add("'");
  add_usage_start(msg, program);
  msg.add(" ");
  add_option_usage(msg, similar);
  msg.add(" ").add(INPUT_VALUE);
  return finish(msg);
}

// Takes no program name because this error carries no usage line; the form already shows what is
// expected.
StyledMessage missing_value_error(std::string_view form) {
  StyledMessage msg = error_start();
  msg.add("a value is required for '").add(HelpStyle::Literal, form).add("' but none was supplied");
  return finish(msg);
}

StyledMessage repeated_option_error(std::string_view program, KnownOption option) {
  StyledMessage msg = error_start();
  msg.add("the argument '").add(HelpStyle::Invalid, usage_form(entry_of(option)));
  msg.add("' cannot be used multiple times");
  add_generic_usage(msg, program);
  return finish(msg);
}

}  // namespace velmark
