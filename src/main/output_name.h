// Where a README's rendering goes: its output name and the path in the output directory.
#pragma once

#include <string>
#include <string_view>

namespace velmark {

// Every "awesome" removed left to right without rescanning, then every "-":
// «awesome-cooking» → «cooking», «aweawesomesome» → «awesome».
[[nodiscard]] std::string output_name(std::string_view parent_name);

// The output directory joined with the name: a separator between them unless the
// directory already ends with one (so an empty name gives the directory and a
// separator); the name "/" replaces the directory.
[[nodiscard]] std::string join_output_path(std::string_view output_dir, std::string_view name);

}  // namespace velmark
