// The command line: the two paths the batch run needs.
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

}  // namespace velmark
