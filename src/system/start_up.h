// What the process sets up first, before anything else runs.
#pragma once

#include "system/temp_files.h"

namespace velmark {

// Makes the process safe to run whatever it inherited, in this order:
//  - Standard input, output and error that were closed (`2>&-`) are opened on
//    /dev/null, so that no file the run opens later becomes one of them and
//    receives reports meant for standard error.
//  - SIGPIPE and SIGXFSZ are ignored: a reader that went away and a file-size
//    limit then fail the one write (EPIPE, EFBIG), which is reported, instead of
//    killing the whole run.
//  - The signals that end a run are caught so that it leaves no temporary file
//    (see temp_files.h); their handler runs `stop_children` first.
//  - What a failure report needs is loaded while memory and descriptors are
//    still there (see fatal.h).
// Call at the top of main, while the process has one thread.
void prepare_process(StopChildren stop_children);

}  // namespace velmark
