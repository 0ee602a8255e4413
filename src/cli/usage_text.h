// Every text the command line prints: the help, the version line and the usage
// errors, composed as styled pieces for the given program name.
#pragma once

#include <string>
#include <string_view>

#include "cli/styled_message.h"

namespace velmark {

inline constexpr std::string_view COMMAND_NAME = "velmark";
inline constexpr std::string_view PROGRAM_VERSION = "0.1.0";

// A known option as the usage lines show it.
enum class KnownOption { OutputDir, Help, Version };

// The argument a missing-value error is about.
enum class ValueOwner { OutputDir, InputDir };

StyledMessage help_text(std::string_view program);
StyledMessage version_text();

// INPUT_DIR never appeared; the usage line repeats -o when it was given.
StyledMessage missing_input_dir_error(std::string_view program, bool output_dir_given);
// A second positional value `word`.
StyledMessage unexpected_value_error(std::string_view program, std::string_view word);
// An unrecognised option: `named` is what the error text names (the option, or
// the first unknown letter of a cluster), `word` the whole word as typed.
StyledMessage unknown_option_error(std::string_view program, std::string_view named, std::string_view word);
// An unrecognised long option close enough to `similar` to suggest it.
StyledMessage similar_option_error(std::string_view program, std::string_view word, KnownOption similar);
StyledMessage missing_value_error(ValueOwner owner);
StyledMessage repeated_output_dir_error(std::string_view program);

}  // namespace velmark
