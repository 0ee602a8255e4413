// The batch run: read the command line, start the pool, create the output
// directory, walk the input tree starting one conversion per README, wait for every
// conversion, shut the pool down.
#pragma once

namespace velmark {

inline constexpr int EXIT_ALL_CONVERTED = 0;
inline constexpr int EXIT_SOME_NOT_CONVERTED = 1;
// The help or the version could not be written to standard output.
inline constexpr int EXIT_MESSAGE_NOT_WRITTEN = 1;
// A failure the run cannot go on from: the input directory cannot be read, the
// output directory cannot be made. Its own number, far from 1 and 2, so that a
// script can tell "nothing was done" from "some READMEs failed" and from a usage
// error; it has always been 101, and scripts test for it.
inline constexpr int EXIT_FATAL = 101;

// Returns the exit status: 0 when every selected README was converted; 1 when at
// least one was not (its conversion failed, or its output name was refused or
// taken) or a directory of the tree could not be listed, each with its report; 101
// after a fatal failure on the main thread, a missing input directory included.
// For help and version 0 (1 when they cannot be written), for a usage error 2.
[[nodiscard]] int run_batch(int argc, char** argv);

}  // namespace velmark
