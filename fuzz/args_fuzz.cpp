// Fuzzes the command-line parser with arbitrary argument lists, colour
// environments and terminal flags.
//
// Input layout: byte 0 holds the terminal flags and which colour variables are
// set, byte 1 picks their values, the rest is the argument list with words
// separated by NUL bytes (the first word is the invocation path).
//
// Checked on every run: the parser returns; a parsed result has two non-empty
// paths taken unchanged from the words; an early exit is the help or version
// text on standard output with status 0, or a usage error on standard error with
// status 2; uncoloured texts hold no escape character.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "cli/colour.h"
#include "cli/parse.h"
#include "output_checks.h"
#include "velmark/version.h"

namespace {

using velmark::fuzzing::check;

constexpr std::string_view VALUES[] = {"", "0", "1", "dumb", "xterm-256color", "true"};

std::optional<std::string> pick(bool set, unsigned selector) {
  if (!set) return std::nullopt;
  return std::string(VALUES[selector % std::size(VALUES)]);
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}
bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const unsigned flags = size > 0 ? data[0] : 0;
  const unsigned values = size > 1 ? data[1] : 0;
  const std::string_view rest =
      size > 2 ? std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2) : std::string_view();

  std::vector<std::string> words;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size(); ++i) {
    if (i == rest.size() || rest[i] == '\0') {
      words.emplace_back(rest.substr(start, i - start));
      start = i + 1;
    }
  }
  if (rest.empty()) words.clear();  // also try an argument list without even a program path

  velmark::ColorEnv env;
  env.no_color = pick(flags & 0x04, values);
  env.clicolor_force = pick(flags & 0x08, values >> 1);
  env.clicolor = pick(flags & 0x10, values >> 2);
  env.term = pick(flags & 0x20, values >> 3);
  env.ci = pick(flags & 0x40, values >> 4);
  const velmark::StreamTerminals terminals{(flags & 0x01) != 0, (flags & 0x02) != 0};

  const auto result = velmark::parse_command_line(words, env, terminals);

  if (const auto* args = std::get_if<velmark::Args>(&result)) {
    const std::string& input = args->input_dir.native();
    const std::string& output = args->output_dir.native();
    check(!input.empty() && !output.empty(), "a parsed path is empty");
    bool input_is_word = false;
    bool output_from_words = output == "out";
    for (std::size_t i = 1; i < words.size(); ++i) {
      input_is_word = input_is_word || words[i] == input;
      // -o value, -ovalue, -o=value, --output-dir=value and clusters all leave the
      // value as the tail of one word.
      output_from_words = output_from_words || ends_with(words[i], output);
    }
    check(input_is_word, "input_dir is not one of the words");
    check(output_from_words, "output_dir is neither the default nor taken from a word");
    return 0;
  }

  const auto& exit = std::get<velmark::EarlyExit>(result);
  check(!exit.text.empty() && exit.text.back() == '\n', "message does not end in a line feed");
  if (exit.status == 0) {
    check(exit.stream == velmark::OutputStream::Stdout, "help or version not on standard output");
    const bool version = exit.text == "velmark " VELMARK_VERSION_STRING "\n";
    const bool help =
        exit.text.find("Usage:") != std::string::npos && ends_with(exit.text, "Print version\n");
    check(version || help, "status 0 without the help or the version text");
  } else {
    check(exit.status == 2, "early exit status is neither 0 nor 2");
    check(exit.stream == velmark::OutputStream::Stderr, "usage error not on standard error");
    check(starts_with(exit.text, "error:") || starts_with(exit.text, "\x1b[1m\x1b[31merror:"),
          "usage error does not begin with error:");
  }
  const bool terminal = exit.stream == velmark::OutputStream::Stdout ? terminals.stdout_is_terminal
                                                                     : terminals.stderr_is_terminal;
  if (!velmark::colour_enabled(env, terminal)) {
    check(exit.text.find('\x1b') == std::string::npos, "uncoloured message holds an escape character");
  }
  return 0;
}
