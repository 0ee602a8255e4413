// One conversion task: read a README, simplify it, render it, write it out.
//
// Every failing step writes its fatal failure report and ends the task (see
// fatal.h); nothing is written for a task that fails before its write, and a failed
// write leaves any earlier output file as it was.
#pragma once

#include <filesystem>
#include <string_view>

#include "main/walk.h"

namespace velmark {

// The task body: converts the README at `entry.path` into a file in `output_dir`.
void process_file(const WalkEntry& entry, const std::filesystem::path& output_dir);

// Writes `text` to the output path derived from the entry's parent directory (see
// output_name.h). A path without a parent name, or with one that is not UTF-8, ends
// the task with the missing-value report; a failed write with "Error writing file!".
void write_file(const std::filesystem::path& output_dir, const WalkEntry& entry, std::string_view text);

}  // namespace velmark
