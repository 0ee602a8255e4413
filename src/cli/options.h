// The one table of the program's options. The parser, the help text, the usage
// forms in error messages and the similar-name search all read it, so an option
// is spelled in one place.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "velmark/version.h"

namespace velmark {

inline constexpr std::string_view COMMAND_NAME = "velmark";
inline constexpr std::string_view PROGRAM_VERSION = VELMARK_VERSION_STRING;

// The one positional argument, as usage lines and help show it.
inline constexpr std::string_view INPUT_VALUE = "<INPUT_DIR>";

enum class KnownOption { OutputDir, Help, Version };

struct OptionEntry {
  KnownOption option;
  std::string_view short_form;     // "-o"
  std::string_view long_form;      // "--output-dir"
  std::string_view value;          // "<OUTPUT_DIR>"; empty for a flag
  std::string_view help;           // empty for none
  std::string_view default_value;  // empty for none

  constexpr bool takes_value() const { return !value.empty(); }
  constexpr std::string_view short_letter() const { return short_form.substr(1); }
  constexpr std::string_view long_name() const { return long_form.substr(2); }
};

// In the order help lists them: the options in definition order, then the
// built-in flags by their short letter, lower case first. That order also breaks
// ties in the similar-name search.
inline constexpr std::array<OptionEntry, 3> OPTIONS{{
    {KnownOption::OutputDir, "-o", "--output-dir", "<OUTPUT_DIR>", "", "out"},
    {KnownOption::Help, "-h", "--help", "", "Print help", ""},
    {KnownOption::Version, "-V", "--version", "", "Print version", ""},
}};

constexpr const OptionEntry& entry_of(KnownOption option) {
  return *std::find_if(OPTIONS.begin(), OPTIONS.end(),
                       [&](const OptionEntry& s) { return s.option == option; });
}

// The option with this long name (without its "--") or short letter, if any.
constexpr std::optional<KnownOption> find_long_option(std::string_view name) {
  for (const OptionEntry& entry : OPTIONS) {
    if (entry.long_name() == name) return entry.option;
  }
  return std::nullopt;
}
constexpr std::optional<KnownOption> find_short_option(std::string_view letter) {
  for (const OptionEntry& entry : OPTIONS) {
    if (entry.short_letter() == letter) return entry.option;
  }
  return std::nullopt;
}

// How usage lines and messages name an option: «--output-dir <OUTPUT_DIR>», «--help».
inline std::string usage_form(const OptionEntry& entry) {
  std::string form(entry.long_form);
  if (entry.takes_value()) form.append(" ").append(entry.value);
  return form;
}

}  // namespace velmark
