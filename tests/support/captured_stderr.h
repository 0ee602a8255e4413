// Capturing what a piece of the test itself writes to standard error.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/terminal.h"

namespace velmark::testing {

// Runs `body` with standard error sent into a temporary file, and returns what it wrote.
template <class Body>
std::string captured_stderr(Body body) {
  test_terminal::TempDir dir;
  const auto file = dir.path() / "stderr";
  std::fflush(stderr);
  const int saved = ::dup(STDERR_FILENO);
  std::FILE* sink = std::fopen(file.c_str(), "w");
  ::dup2(::fileno(sink), STDERR_FILENO);
  body();
  ::dup2(saved, STDERR_FILENO);
  ::close(saved);
  std::fclose(sink);
  return test_terminal::read_text_file(file);
}

}  // namespace velmark::testing
