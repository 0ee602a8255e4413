// The command line: the two paths the batch run needs.
//
// `Args::parse` is the thin, process-facing layer over `parse_command_line`
// (cli/parse.h): it feeds it the real argument list, environment and streams, and
// carries out an early exit.
#pragma once

#include <filesystem>

namespace velmark {

struct Args {
  std::filesystem::path input_dir;
  std::filesystem::path output_dir;

  // Reads the process's argument list. Prints the help, the version or a usage
  // error and ends the process on those (status 0 or 2); returns only on success.
  static Args parse(int argc, char** argv);
};

// Flushes both standard streams and ends the process at once with `status`.
[[noreturn]] void exit_process(int status);

}  // namespace velmark
