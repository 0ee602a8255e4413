// One conversion task: read a README, simplify it, render it, write it out.
//
// Every failing step writes its fatal failure report and ends the task (see
// fatal.h); nothing is written for a task that fails before its write, and a failed
// write leaves any earlier output file as it was.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "main/walk.h"
#include "system/output_file.h"

namespace velmark {

// The task body: converts the README at `entry.path` into the file `output_name`
// (see output_name.h) in `output_dir`. The name is settled before the task starts;
// none means the README's directory could not be found. With the run's
// `run_files`, a file of the run found in the output's place (see output_file.h)
// stays, and the README gets the report of a taken or refused name instead.
void process_file(const WalkEntry& entry, const std::filesystem::path& output_dir,
                  const std::optional<std::string>& output_name, RunFiles* run_files = nullptr);

}  // namespace velmark
