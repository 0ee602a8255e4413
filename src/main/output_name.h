// What a README's rendering is called in the output directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velmark {

// The one output name never given: such a file could replace an input README, or be
// taken for one by the next run.
inline constexpr std::string_view FORBIDDEN_OUTPUT_NAME = "README.md";

// The report of a README whose output would be named FORBIDDEN_OUTPUT_NAME, or would
// replace a README of the run.
[[nodiscard]] std::string output_name_not_allowed();
// The report of a README whose output name another README's output holds; `holder`
// is that README's path, shown escaped.
[[nodiscard]] std::string output_name_taken_by(std::string_view holder);

// Every "awesome" removed left to right without rescanning, then every "-", byte for
// byte: «awesome-cooking» → «cooking», «aweawesomesome» → «awesome». A name that
// nothing would be left of stays as it is: «awesome» → «awesome».
[[nodiscard]] std::string output_name(std::string_view directory_name);

// The name of the directory a README sits in: the last component of its parent.
// A parent ending in "." or "..", or none at all (the bare path «README.md»), stands
// for a directory named after the working directory joined with it and resolved
// lexically; none when the working directory cannot be found. «/» for the root.
[[nodiscard]] std::optional<std::string> readme_directory_name(std::string_view readme_path);

// output_name of readme_directory_name.
[[nodiscard]] std::optional<std::string> readme_output_name(std::string_view readme_path);

}  // namespace velmark
