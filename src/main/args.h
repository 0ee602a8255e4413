// The command line: the two paths the batch run needs.
//
// Parsing is split in two. `parse_command_line` is pure: it takes the words,
// the colour-related environment and whether the streams are terminals, and
// says either "go on with these Args" or "print this text and exit with this
// status". `Args::parse` is the thin layer that feeds it the real process state
// and carries out an exit.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <variant>

#include "main/cli_color.h"

namespace velmark {

struct Args {
  std::filesystem::path input_dir;
  std::filesystem::path output_dir;

  // Reads the process's argument list. Prints the help, the version or a usage
  // error and ends the process on those (status 0 or 2); returns only on success.
  static Args parse(int argc, char** argv);
};

enum class OutputStream { Stdout, Stderr };

// What to print, where, and the status to end the process with.
struct EarlyExit {
  OutputStream stream;
  std::string text;
  int status;
};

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

// Flushes both standard streams and ends the process at once with `status`.
[[noreturn]] void exit_process(int status);

}  // namespace velmark
