/*
 * Decides on colour from a snapshot of environment variables, so that the decision itself reads no
 * process state.
 */
#include "cli/colour.h"

#include <cstdlib>

namespace velmark {
namespace {

std::optional<std::string> read_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace

ColorEnv ColorEnv::from_process() {
  return ColorEnv{
      .no_color = read_variable("NO_COLOR"),
      .clicolor_force = read_variable("CLICOLOR_FORCE"),
      .clicolor = read_variable("CLICOLOR"),
      .term = read_variable("TERM"),
      .ci = read_variable("CI"),
  };
}

bool colour_enabled(const ColorEnv& env, bool stream_is_terminal) {
  if (env.no_color && !env.no_color->empty()) return false;
  // A variable set to the empty string is not "0", so it forces colour too, even off a terminal.
  if (env.clicolor_force && *env.clicolor_force != "0") return true;
  if (env.clicolor && *env.clicolor == "0") return false;
  if (!stream_is_terminal) return false;
  // On a terminal, TERM=dumb alone gives no colour, but a set CI still allows it.
  return (env.term && *env.term != "dumb") || env.clicolor.has_value() || env.ci.has_value();
}

}  // namespace velmark
