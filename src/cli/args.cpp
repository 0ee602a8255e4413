// The process-facing side of the command line: real arguments, real environment,
// real streams.
#include "cli/args.h"

#include <unistd.h>

#include <vector>

#include "cli/parse.h"

namespace velmark {

std::variant<Args, EarlyExit> Args::parse(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) words.emplace_back(argv[i]);
  const StreamTerminals terminals{
      .stdout_is_terminal = isatty(STDOUT_FILENO) == 1,
      .stderr_is_terminal = isatty(STDERR_FILENO) == 1,
  };
  return parse_command_line(words, ColorEnv::from_process(), terminals);
}

}  // namespace velmark
