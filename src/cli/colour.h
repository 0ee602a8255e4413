// Whether a help or error message is coloured, decided per message for the
// stream it goes to.
#pragma once

#include <optional>
#include <string>

namespace velmark {

// The environment variables that steer colouring; nullopt for an unset variable.
struct ColorEnv {
  std::optional<std::string> no_color = std::nullopt;
  std::optional<std::string> clicolor_force = std::nullopt;
  std::optional<std::string> clicolor = std::nullopt;
  std::optional<std::string> term = std::nullopt;
  std::optional<std::string> ci = std::nullopt;

  // Reads the variables from the process environment.
  static ColorEnv from_process();
};

// The first matching rule wins: NO_COLOR (non-empty) forbids, CLICOLOR_FORCE
// (not "0") forces, CLICOLOR="0" forbids, a non-terminal forbids, and a usable
// TERM, a set CLICOLOR or a set CI allow.
bool colour_enabled(const ColorEnv& env, bool stream_is_terminal);

}  // namespace velmark
