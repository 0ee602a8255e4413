// The process-facing side of the command line: real environment, real streams,
// real exit.
#include "cli/args.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "cli/parse.h"

namespace velmark {
namespace {

// A failed or partial write is not reported: the exit status stays the one the
// message belongs to.
void write_ignoring_failures(OutputStream stream, const std::string& text) {
  // A closed pipe must not turn status 0 or 2 into death by SIGPIPE. The
  // process ends right after this write, so changing the disposition is harmless.
  std::signal(SIGPIPE, SIG_IGN);
  std::FILE* file = stream == OutputStream::Stdout ? stdout : stderr;
  (void)std::fwrite(text.data(), 1, text.size(), file);
}

}  // namespace

Args Args::parse(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 0; i < argc && argv != nullptr && argv[i] != nullptr; ++i) words.emplace_back(argv[i]);
  const StreamTerminals terminals{
      .stdout_is_terminal = isatty(STDOUT_FILENO) == 1,
      .stderr_is_terminal = isatty(STDERR_FILENO) == 1,
  };
  std::variant<Args, EarlyExit> result = parse_command_line(words, ColorEnv::from_process(), terminals);
  if (Args* args = std::get_if<Args>(&result)) return std::move(*args);

  const EarlyExit& early = std::get<EarlyExit>(result);
  write_ignoring_failures(early.stream, early.text);
  exit_process(early.status);
}

// The worker pool is already running when the command line is read, and its
// threads may still be busy when the process ends. std::exit would run static
// destructors underneath them (and a joinable std::thread destroyed that way
// calls std::terminate), so the streams are flushed by hand and the process
// ends with std::_Exit, which runs no destructors and no atexit handlers.
void exit_process(int status) {
  std::cout.flush();
  std::cerr.flush();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace velmark
