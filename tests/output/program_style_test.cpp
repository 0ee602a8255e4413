// The program's style set, seen in the bytes it makes: one short document per
// style, laid out at 20 columns with program_style_set and written, against the
// exact escape sequences each style must give.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/escape_notation.h"
#include "support/written_text.h"

namespace velmark {
namespace {

using testing::esc;

std::string written(std::string_view markdown) {
  return testing::written_at(std::string(markdown) + "\n", 20);
}

TEST(ProgramStyleSet, EachStyleWritesItsOwnSequences) {
  const struct {
    std::string_view markdown;
    std::string_view expected;
  } cases[] = {
      // Level 1: amber, bold and underlined, centred in the paragraph's blue.
      {"# Title", "ESC[38;5;12m       ESC[39mESC[38;2;255;187;0mESC[1mESC[4mTitleESC[0m\n"},
      // Levels 2 to 8: amber and underlined.
      {"## Second", "ESC[38;2;255;187;0mESC[4mSecondESC[0m\n"},
      {"######## Eighth", "ESC[38;2;255;187;0mESC[4mEighthESC[0m\n"},
      // Paragraph blue; bold in cyan; italic magenta on a dark blue-grey.
      {"plain **bold** *italic*",
       "ESC[38;5;12mplain ESC[39mESC[38;5;14mESC[1mboldESC[0mESC[38;5;12m "
       "ESC[39mESC[48;2;30;30;40mESC[38;5;13mESC[3mitalicESC[0m\n"},
      // Strike-through over the paragraph colour; inline code grey on dark grey.
      {"~~gone~~ `code`",
       "ESC[38;5;12mESC[9mgoneESC[0mESC[38;5;12m ESC[39mESC[48;5;235mESC[38;5;249mcodeESC[49mESC[39m\n"},
      // The program's bullet, yellow on blue.
      {"* item", "ESC[48;5;12mESC[38;5;11m⟡ESC[49mESC[39mESC[38;5;12m ESC[39mESC[38;5;12mitemESC[39m\n"},
      // The quote mark in bold yellow.
      {"> quote", "ESC[38;5;11mESC[1m▐ESC[0mESC[38;5;12m ESC[39mESC[38;5;12mquoteESC[39m\n"},
      // Code blocks grey on dark grey.
      {"    code", "ESC[48;5;235mESC[38;5;249mcodeESC[49mESC[39m\n"},
      // The rule in dark grey.
      {"---", "ESC[38;5;238m――――――――――――――――――――ESC[39m\n"},
      // Table borders in dark grey; cells in the paragraph colour.
      {"| a | b |\n|---|:-:|\n| c | d |",
       "ESC[38;5;239m│ESC[39mESC[38;5;12m ESC[39mESC[38;5;12maESC[39mESC[38;5;12m ESC[39m"
       "ESC[38;5;239m│ESC[39mESC[38;5;12m ESC[39mESC[38;5;12mbESC[39mESC[38;5;12m "
       "ESC[39mESC[38;5;239m│ESC[39m\n"
       "ESC[38;5;239m├ESC[39mESC[38;5;239m───ESC[39mESC[38;5;239m┼ESC[39mESC[38;5;239m───ESC[39mESC[38;5;"
       "239m┤ESC[39m\n"
       "ESC[38;5;239m│ESC[39mESC[38;5;12mcESC[39mESC[38;5;12m  ESC[39m"
       "ESC[38;5;239m│ESC[39mESC[38;5;12m ESC[39mESC[38;5;12mdESC[39mESC[38;5;12m "
       "ESC[39mESC[38;5;239m│ESC[39m\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(written(c.markdown), esc(c.expected)) << c.markdown;
}

}  // namespace
}  // namespace velmark
