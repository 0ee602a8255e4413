#include "markdown/simplify.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace velmark {
namespace {

struct Case {
  const char* input;
  const char* expected;
};

TEST(SimplifiedText, RemovesFromFirstOpenToLastCloseOfEachLine) {
  const Case cases[] = {
      {"a <b>bold</b> c", "a  c"},
      {"1 < 2 and 3 > 2", "1  2"},
      {"> a < b > c", "> a  c"},
      {"a > b < c", "a > b < c"},
      {"<>", ""},
      {"<", "<"},
      {"x<y", "x<y"},
      {"", ""},
      {"\n", "\n"},
      {"<a>\n<b>\n\n<c>", "\n\n\n"},                             // only tags: empty lines stay
      {"text <div\nclass=x> more", "text <div\nclass=x> more"},  // never across a line feed
      {"<b>x</b>\r\n", "\r\n"},                                  // a carriage return is ordinary
      {"a<b\r>c\n", "ac\n"},
      {"<a>1</a> <b>2</b>\nkeep <i>x</i> end\n", "\nkeep  end\n"},
      {"[in <a [b]> tag]", "**in  tag** "},
  };
  for (const auto& c : cases) EXPECT_EQ(simplified_text(c.input), c.expected) << c.input;
}

TEST(SimplifiedText, HandlesLongLinesInOnePass) {
  // A line of many unmatched "<" is the classic quadratic trap for a naive matcher.
  const std::string many_opens(200000, '<');
  EXPECT_EQ(simplified_text(many_opens), many_opens);
  EXPECT_EQ(simplified_text(many_opens + ">"), "");
}

TEST(SimplifiedText, TurnsBracketsIntoBoldMarkers) {
  const Case cases[] = {
      {"[docs](target)", "**docs** (target)"},
      {"[a] [b]", "**a**  **b** "},
      {"]][[", "** ** ****"},
      {"no brackets", "no brackets"},
  };
  for (const auto& c : cases) EXPECT_EQ(simplified_text(c.input), c.expected) << c.input;
}

// Lines are read a block at a time, and their runs copied so: a bracket or a tag at
// every offset around the block edges, on a line followed by more text and on the
// last line, whose final bytes are read one at a time.
TEST(SimplifiedText, RewritesAtEveryOffsetOfLongLines) {
  const std::string more = "\n" + std::string(40, 'm');
  for (std::size_t before = 0; before <= 36; ++before) {
    const std::string a(before, 'a');
    for (const std::size_t inside : {0, 1, 15, 16, 17, 33}) {
      const std::string b(inside, 'b');
      for (const std::string_view after : {"", "c", "ccccccccccccccccc"}) {
        const std::string bracketed = a + "[" + b + "]" + std::string(after);
        const std::string rewritten = a + "**" + b + "** " + std::string(after);
        const std::string tagged = a + "<" + b + ">" + std::string(after);
        const std::string untagged = a + std::string(after);
        EXPECT_EQ(simplified_text(bracketed), rewritten);
        EXPECT_EQ(simplified_text(bracketed + more), rewritten + more);
        EXPECT_EQ(simplified_text(tagged), untagged);
        EXPECT_EQ(simplified_text(tagged + more), untagged + more);
        EXPECT_EQ(simplified_text("[" + tagged + "]" + more), "**" + untagged + "** " + more);
        EXPECT_EQ(simplified_text(a + "<[" + b + "]>" + std::string(after) + more), untagged + more);
        // A "<" with no ">" after it, behind a bracket and before one.
        EXPECT_EQ(simplified_text("]>" + a + "[" + b + "<" + std::string(after) + more),
                  "** >" + a + "**" + b + "<" + std::string(after) + more);
        EXPECT_EQ(simplified_text(">" + a + "<" + b + "]" + std::string(after) + more),
                  ">" + a + "<" + b + "** " + std::string(after) + more);
      }
    }
  }
}

// The line rewritten the plain way: the tag cut out, then each bracket replaced.
std::string rewritten_plainly(std::string line) {
  const std::size_t open = line.find('<');
  const std::size_t close = line.rfind('>');
  if (open != std::string::npos && close != std::string::npos && close > open)
    line.erase(open, close - open + 1);
  std::string out;
  for (const char c : line) out += c == '[' ? "**" : c == ']' ? "** " : std::string(1, c);
  return out;
}

// Lines of many brackets, close together and far apart, with and without a tag, and
// of none, of every length around the block sizes, each as a middle line and as the
// last.
TEST(SimplifiedText, MatchesThePlainRewriteOnLinesDenseWithBrackets) {
  std::uint32_t seed = 7;
  const auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % bound;
  };
  for (std::size_t length = 0; length < 120; ++length) {
    for (const std::string_view alphabet :
         {"[]ab", "[a]bcdefghijklmnop", "<[>]ab", "<ab[cdefghijklmn", "ab"}) {
      std::string line;
      for (std::size_t i = 0; i < length; ++i)
        line += alphabet[next(static_cast<std::uint32_t>(alphabet.size()))];
      const std::string expected = rewritten_plainly(line);
      EXPECT_EQ(simplified_text(line), expected) << line;
      EXPECT_EQ(simplified_text(line + "\n" + line), expected + "\n" + expected) << line;
      EXPECT_EQ(simplified_text(line + "\n" + std::string(40, 'x')), expected + "\n" + std::string(40, 'x'))
          << line;
    }
  }
}

const Case FENCE_CASES[] = {
    // Opened and closed: the lines between and the closing fence stay.
    {"[a]\n```c\n#include <stdio.h>\nawk '{CMD[$2]++}'\n``` <b>end</b> [x]\n[b]\n",
     "**a** \n```c\n#include <stdio.h>\nawk '{CMD[$2]++}'\n``` <b>end</b> [x]\n**b** \n"},
    // Never closed: everything after the fence.
    {"```\n<b>x</b>\n[y]", "```\n<b>x</b>\n[y]"},
    // Tag removal can make a fence line, which then opens a block.
    {"<b>x</b>```\n<i>kept</i>\n```\n<i>gone</i>", "```\n<i>kept</i>\n```\n"},
    {"<b>```\n<i>kept</i>", "```\n<i>kept</i>"},
    // The fence line itself is simplified when it opens a block.
    {"```[sh]\n[x]\n", "```**sh** \n[x]\n"},
    // Fewer than three backticks, or backticks later in the line, open nothing.
    {"``\n<b>x</b>\n x```\n[y]\n", "``\n\n x```\n**y** \n"},
    // Indented code and inline code are simplified as before.
    {"    #include <stdio.h>\n\t[a]\n`<b>`\n", "    #include \n\t**a** \n``\n"},
    // Carriage returns do not hide a fence.
    {"```\r\n<b>\r\n```\r\n<b>\r\n", "```\r\n<b>\r\n```\r\n\r\n"},
    // Short rows, each read from the one look at its block.
    {"|a|\n|<b>|\n```\n|[x]|\r\n```\r\n|y|\r\n|[z]|", "|a|\n||\n```\n|[x]|\r\n```\r\n|y|\r\n|**z** |"},
};

TEST(SimplifiedText, KeepsFencedCodeAsWritten) {
  for (const auto& c : FENCE_CASES) EXPECT_EQ(simplified_text(c.input), c.expected) << c.input;
}

std::vector<std::string> lines_of(SourceLines& source) {
  std::vector<std::string> lines;
  std::string_view line;
  while (source.next(line)) lines.emplace_back(line);
  return lines;
}

// The renderer reads the simplified lines without the whole copy; a large block is
// read again, so going back to a position inside a fence must give the same lines.
TEST(SimplifiedLines, ReadAgainFromAPositionInsideAFence) {
  const std::string text = "[a]\n```\n<b>x</b> [y]\n```\n<b>z</b>[w]\r\n";
  SimplifiedLines source(text);
  std::string_view line;
  ASSERT_TRUE(source.next(line));
  ASSERT_TRUE(source.next(line));
  const SourcePosition inside = source.position();
  EXPECT_TRUE(inside.in_fence);
  const std::vector<std::string> rest = lines_of(source);
  EXPECT_EQ(rest, (std::vector<std::string>{"<b>x</b> [y]", "```", "**w** "}));
  source.seek(inside);
  EXPECT_EQ(lines_of(source), rest);

  // The lines are those of the whole simplified text, line ends taken off.
  SimplifiedLines again(text);
  std::string simplified = simplified_text(text);
  TextLines from_whole(simplified);
  EXPECT_EQ(lines_of(again), lines_of(from_whole));
}

// The lines read one at a time are those of the whole simplified text, line ends
// taken off, with the text ending right after them or going on for blocks more.
TEST(SimplifiedLines, AreTheLinesOfTheSimplifiedText) {
  for (const auto& c : FENCE_CASES) {
    for (const std::string& tail : {std::string(), "\n" + std::string(40, 'z') + "\n"}) {
      const std::string text = c.input + tail;
      SimplifiedLines lines(text);
      const std::string simplified = simplified_text(text);
      TextLines whole(simplified);
      EXPECT_EQ(lines_of(lines), lines_of(whole)) << text;
    }
  }
}

// A line of every length up to past a block, with a mark at every place or none,
// ended by a line feed or by the text: the look finds its end, and a first mark it
// gives is the line's first.
TEST(LookAtLine, FindsTheEndAndAnyFirstMarkGiven) {
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t mark = 0; mark <= length; ++mark) {
      for (const char* after : {"\n", "", "\nnext [line] that is long enough\n"}) {
        std::string line(length, 'a');
        if (mark < length) line[mark] = "<[]"[mark % 3];
        const std::string text = "x\n" + line + after;
        const LineLook look = look_at_line(text, 2);
        EXPECT_EQ(look.end, 2 + length) << length << " " << mark;
        if (look.first != std::string_view::npos) {
          EXPECT_EQ(look.first, mark) << length << " " << mark;
        }
      }
    }
  }
}

}  // namespace
}  // namespace velmark
