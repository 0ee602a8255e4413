// Reading the words of the command line, as a pure function.
//
// `parse_command_line` takes the words, the colour-related environment and whether
// the streams are terminals, and says either "go on with these Args" or "print
// this text and exit with this status". It touches no process state, so every
// case can be checked in-process.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "cli/args.h"
#include "cli/colour.h"

namespace velmark {

struct StreamTerminals {
  bool stdout_is_terminal = false;
  bool stderr_is_terminal = false;
};

// `argv` is the whole argument list, the invocation path first (it may be
// empty). Words need not be valid UTF-8; paths keep their bytes unchanged.
std::variant<Args, EarlyExit> parse_command_line(std::span<const std::string> argv, const ColorEnv& env,
                                                 StreamTerminals terminals);

// The name usage lines show: the invocation path's last component when there is
// one and it is valid UTF-8, else the command name.
std::string program_name(std::string_view invocation_path);

}  // namespace velmark
