/*
 * Collects text as styled pieces and joins them into one string, with or without terminal
 * sequences. Calls to add can be chained, and render leaves the list untouched, so one message can
 * be rendered both ways.
 */
#include "cli/styled_message.h"

namespace velmark {
namespace {

constexpr std::string_view RESET = "\x1b[0m";

std::string_view opening_sequence(HelpStyle style) {
  switch (style) {
    case HelpStyle::Plain:
      return "";
    case HelpStyle::Heading:
      return "\x1b[1m\x1b[4m";
    case HelpStyle::Literal:
      return "\x1b[1m";
    case HelpStyle::Error:
      return "\x1b[1m\x1b[31m";
    case HelpStyle::Valid:
      return "\x1b[32m";
    case HelpStyle::Invalid:
      return "\x1b[33m";
  }
  return "";
}

}  // namespace

StyledMessage& StyledMessage::add(HelpStyle style, std::string_view text) {
  // Consecutive plain pieces are merged; that keeps the list short and changes nothing.
  if (style == HelpStyle::Plain && !pieces_.empty() && pieces_.back().style == HelpStyle::Plain) {
    pieces_.back().text += text;
  } else {
    // The piece owns a copy of the text, so a caller may pass a temporary.
    pieces_.push_back({style, std::string(text)});
  }
  return *this;
}

std::string StyledMessage::render(bool colour) const {
  std::string out;
  for (const Piece& piece : pieces_) {
    if (colour && piece.style != HelpStyle::Plain) {
      out += opening_sequence(piece.style);
      out += piece.text;
      // Each styled piece ends its own style, so none runs on into the next; one reset ends both
      // sequences of a heading.
      out += RESET;
    } else {
      out += piece.text;
    }
  }
  return out;
}

}  // namespace velmark
