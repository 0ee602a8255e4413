// Help and usage-error texts as a list of styled pieces, so that one composition
// serves both the coloured and the plain form of a message.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velmark {

// The roles a piece of command-line text can play; each maps to one fixed
// terminal style (or none, for Plain).
enum class HelpStyle {
  Plain,
  Heading,  // "Usage:", "Arguments:", "Options:"
  Literal,  // program and option names the user can type
  Error,    // the word "error:"
  Valid,    // what the user should type instead
  Invalid,  // what the user typed wrongly
};

class StyledMessage {
 public:
  StyledMessage& add(std::string_view text) { return add(HelpStyle::Plain, text); }
  StyledMessage& add(HelpStyle style, std::string_view text);

  // The text with SGR sequences around every styled piece when `colour` is set,
  // otherwise the bare text.
  std::string render(bool colour) const;

 private:
  struct Piece {
    HelpStyle style;
    std::string text;
  };
  std::vector<Piece> pieces_;
};

}  // namespace velmark
