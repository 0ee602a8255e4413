// The command line: the two paths the batch run needs.
//
// `Args::parse` is the thin, process-facing layer over `parse_command_line`
// (cli/parse.h): it feeds it the real argument list, environment and streams. It
// starts no thread and touches no file, so the run reads its command line before
// anything else and help, version and usage errors cost nothing.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

namespace velmark {

enum class OutputStream { Stdout, Stderr };

// What to print, where, and the status to end the process with.
struct EarlyExit {
  OutputStream stream;
  std::string text;
  int status;
};

struct Args {
  std::filesystem::path input_dir;
  std::filesystem::path output_dir;

  // Reads the process's argument list: the Args of a run, or the help, the version
  // or a usage error to print (status 0 or 2). Printing it is the caller's step.
  static std::variant<Args, EarlyExit> parse(int argc, char** argv);
};

}  // namespace velmark
