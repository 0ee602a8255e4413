// Reads the words of the command line from left to right.
#include "cli/parse.h"

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/similarity.h"
#include "cli/usage_text.h"
#include "text/printable.h"
#include "text/utf8.h"

namespace velmark {
namespace {

// A mistyped long option is suggested the known one it scores above this against.
// At 0.7 the usual slips get their tip («--output» scores 0.867 against
// "output-dir", «--verbose» 0.743 against "version"), while a word that shares
// only a few letters, like «--quiet», is reported as unknown with the "to pass"
// tip instead. The bound decides which of two different messages a typo gets, so
// it is part of the program's output and stays as it is.
constexpr double MIN_SIMILARITY = 0.7;

struct ShowHelp {};
struct ShowVersion {};
using Reading = std::variant<Args, ShowHelp, ShowVersion, StyledMessage>;
// nullopt: go on with the next word.
using Step = std::optional<Reading>;

// "-" and the letter. Built by hand: g++ 12 at -O2 and above warns falsely
// (-Wrestrict) on `"-" + std::string(letter)` once it is inlined here.
std::string short_option_name(std::string_view letter) {
  std::string name(letter.size() + 1, '-');
  letter.copy(name.data() + 1, letter.size());
  return name;
}

constexpr const OptionEntry& OUTPUT_DIR = entry_of(KnownOption::OutputDir);

bool looks_like_option(std::string_view word) { return word.size() > 1 && word.front() == '-'; }

// What a long option word (without its "--") names. A value attached to a flag
// ("--help=x") makes the word unrecognised.
std::optional<KnownOption> known_long_option(std::string_view body) {
  const std::size_t equals = body.find('=');
  const std::optional<KnownOption> option = find_long_option(body.substr(0, equals));
  if (option && equals != std::string_view::npos && !entry_of(*option).takes_value()) return std::nullopt;
  return option;
}

class WordReader {
 public:
  WordReader(std::span<const std::string> words, std::string_view program)
      : words_(words), program_(program) {}

  Reading read() {
    while (next_ < words_.size()) {
      const std::string& word = words_[next_++];
      if (Step done = read_word(word)) return std::move(*done);
    }
    if (!input_dir_) {
      std::vector<KnownOption> given;
      if (output_dir_) given.push_back(KnownOption::OutputDir);
      return missing_input_dir_error(program_, given);
    }
    return Args{
        .input_dir = std::filesystem::path(std::move(*input_dir_)),
        .output_dir = std::filesystem::path(output_dir_ ? std::move(*output_dir_)
                                                        : std::string(OUTPUT_DIR.default_value)),
    };
  }

 private:
  Step read_word(const std::string& word) {
    if (options_ended_) return read_positional(word);
    if (word == "--") {
      options_ended_ = true;
      return std::nullopt;
    }
    if (word.starts_with("--")) return read_long(word);
    if (looks_like_option(word)) return read_cluster(word);
    return read_positional(word);
  }

  Step read_long(std::string_view word) {
    const std::string_view body = word.substr(2);
    const std::optional<KnownOption> option = known_long_option(body);
    if (!option) return unrecognised_long(word);
    switch (*option) {
      case KnownOption::Help:
        return ShowHelp{};
      case KnownOption::Version:
        return ShowVersion{};
      case KnownOption::OutputDir:
        break;
    }
    const std::size_t equals = body.find('=');
    if (equals == std::string_view::npos) return take_output_dir(std::nullopt);
    return take_output_dir(body.substr(equals + 1));
  }

  // Letters act one by one from the left; -o ends the cluster by taking the rest.
  Step read_cluster(std::string_view word) {
    for (std::size_t pos = 1; pos < word.size();) {
      const std::size_t length = decode_utf8(word, pos).length;
      const std::string_view letter = word.substr(pos, length);
      pos += length;
      const std::optional<KnownOption> option = find_short_option(letter);
      if (!option) return unknown_option_error(program_, short_option_name(letter), word);
      if (*option == KnownOption::Help) return ShowHelp{};
      if (*option == KnownOption::Version) return ShowVersion{};
      std::string_view rest = word.substr(pos);
      if (rest.empty()) return take_output_dir(std::nullopt);
      if (rest.front() == '=') rest.remove_prefix(1);
      return take_output_dir(rest);
    }
    return std::nullopt;  // unreachable: a cluster has at least one letter
  }

  Step read_positional(const std::string& word) {
    if (input_dir_) return unexpected_value_error(program_, word);
    if (word.empty()) return missing_value_error(INPUT_VALUE);
    input_dir_ = word;
    return std::nullopt;
  }

  // `attached` is the value written into the option's own word, if any;
  // otherwise the value is the next word.
  Step take_output_dir(std::optional<std::string_view> attached) {
    if (output_dir_) return repeated_option_error(program_, KnownOption::OutputDir);
    if (!attached) {
      std::optional<Reading> not_a_value = next_word_as_value();
      if (not_a_value) return not_a_value;
      attached = words_[next_++];
    }
    if (attached->empty()) return missing_value_error(usage_form(OUTPUT_DIR));
    output_dir_ = std::string(*attached);
    return std::nullopt;
  }

  // Leaves `next_` on the word that is the value, or says why there is none.
  Step next_word_as_value() {
    if (next_ < words_.size() && words_[next_] == "--") {
      options_ended_ = true;
      ++next_;
    } else if (next_ < words_.size() && looks_like_option(words_[next_])) {
      // An option word is no value: an unknown one is reported as itself, a
      // known one leaves this option without its value.
      if (Step unknown = unrecognised_option(words_[next_])) return unknown;
      return missing_value_error(usage_form(OUTPUT_DIR));
    }
    if (next_ >= words_.size()) return missing_value_error(usage_form(OUTPUT_DIR));
    return std::nullopt;
  }

  // The error reading `word` would give at once, if it is an unknown option.
  Step unrecognised_option(std::string_view word) {
    if (word.starts_with("--")) {
      if (known_long_option(word.substr(2))) return std::nullopt;
      return unrecognised_long(word);
    }
    const std::string_view first = word.substr(1, decode_utf8(word, 1).length);
    if (find_short_option(first)) return std::nullopt;
    return unknown_option_error(program_, short_option_name(first), word);
  }

  // Suggests the most similar known long option; on a tie the earlier listed wins.
  StyledMessage unrecognised_long(std::string_view word) const {
    const std::string_view body = word.substr(2);
    const std::string_view name = body.substr(0, body.find('='));
    std::optional<KnownOption> best;
    double best_score = MIN_SIMILARITY;
    for (const OptionEntry& entry : OPTIONS) {
      const double score = jaro_similarity(name, entry.long_name());
      if (score > best_score) {
        best_score = score;
        best = entry.option;
      }
    }
    if (best) return similar_option_error(program_, word, *best);
    return unknown_option_error(program_, word, word);
  }

  std::span<const std::string> words_;
  std::string_view program_;
  std::size_t next_ = 0;
  bool options_ended_ = false;
  std::optional<std::string> input_dir_;
  std::optional<std::string> output_dir_;
};

}  // namespace

std::string program_name(std::string_view invocation_path) {
  const std::string file_name = std::filesystem::path(invocation_path).filename().native();
  if (file_name.empty() || !is_well_formed_utf8(file_name) || printable(file_name) != file_name) {
    return std::string(COMMAND_NAME);
  }
  return file_name;
}

std::variant<Args, EarlyExit> parse_command_line(std::span<const std::string> argv, const ColorEnv& env,
                                                 StreamTerminals terminals) {
  const std::string program = argv.empty() ? std::string(COMMAND_NAME) : program_name(argv.front());
  const std::span<const std::string> words = argv.empty() ? argv : argv.subspan(1);
  Reading reading = WordReader(words, program).read();

  if (Args* args = std::get_if<Args>(&reading)) return std::move(*args);
  if (std::holds_alternative<ShowHelp>(reading)) {
    return EarlyExit{OutputStream::Stdout,
                     help_text(program).render(colour_enabled(env, terminals.stdout_is_terminal)), 0};
  }
  if (std::holds_alternative<ShowVersion>(reading)) {
    return EarlyExit{OutputStream::Stdout, version_text().render(false), 0};
  }
  const StyledMessage& error = std::get<StyledMessage>(reading);
  return EarlyExit{OutputStream::Stderr, error.render(colour_enabled(env, terminals.stderr_is_terminal)), 2};
}

}  // namespace velmark
