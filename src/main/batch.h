// The batch run: start the pool, read the command line, create the output
// directory, walk the input tree starting one conversion per README, wait for every
// conversion, shut the pool down.
#pragma once

namespace velmark {

// Returns the exit status: 0 for a completed run (also when conversions failed),
// 101 after a fatal failure on the main thread. Help, version and usage errors end
// the process inside command-line parsing.
[[nodiscard]] int run_batch(int argc, char** argv);

}  // namespace velmark
