// Every text the command line prints: the help, the version line and the usage
// errors, composed as styled pieces for the given program name.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "cli/styled_message.h"

namespace velmark {

StyledMessage help_text(std::string_view program);
StyledMessage version_text();

// INPUT_DIR never appeared; the usage line repeats each option that was given.
StyledMessage missing_input_dir_error(std::string_view program, std::span<const KnownOption> given);
// A second positional value `word`.
StyledMessage unexpected_value_error(std::string_view program, std::string_view word);
// An unrecognised option: `named` is what the error text names (the option, or
// the first unknown letter of a cluster), `word` the whole word as typed.
StyledMessage unknown_option_error(std::string_view program, std::string_view named, std::string_view word);
// An unrecognised long option close enough to `similar` to suggest it.
StyledMessage similar_option_error(std::string_view program, std::string_view word, KnownOption similar);
// An option or the positional without its value: `form` is its usage form
// («--output-dir <OUTPUT_DIR>», «<INPUT_DIR>»).
StyledMessage missing_value_error(std::string_view form);
// An option that takes a value, given a second time.
StyledMessage repeated_option_error(std::string_view program, KnownOption option);

}  // namespace velmark
