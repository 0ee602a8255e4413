// Inputs built to break a parser: huge lines of markers, huge tables, random
// marker soup. Each must parse, stay inside its text and keep the document's
// invariants; an accidental quadratic step would show up as a test that never ends.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "markdown/parse.h"
#include "text/utf8.h"

namespace velmark {
namespace {

// The full size is reserved first, so inputs of a million pieces are built without regrowing the
// string. A count of zero gives "".
std::string repeat(std::string_view piece, std::size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// UTF-8 bytes after the first of a character have the top bits 10. In "é" (C3 A9), A9 & C0 is 80,
// so it matches, while C3 & C0 is C0 and does not.
bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

bool starts_with_white_space(std::string_view text) {
  return !text.empty() && is_white_space(decode_utf8(text, 0).value);
}

// Finds the last character by trying the final one to four bytes, since its length can't be read
// from its end. For "x" followed by U+3000 (E3 80 80), one and two bytes start in mid-character
// and fail; three decode as one character of length 3, which is white space.
bool ends_with_white_space(std::string_view text) {
  for (std::size_t length = 1; length <= 4 && length <= text.size(); ++length) {
    const DecodedChar c = decode_utf8(text, text.size() - length);
    // The length must match exactly, or an earlier character followed by other bytes would pass
    // for the last one. U+FFFD is passed over, so text with a broken end counts as not ending in
    // white space.
    if (c.length == length && c.value != U'\uFFFD') return is_white_space(c.value);
  }
  return false;
}

// Checks what every reader of a document relies on. `valid_utf8` adds the check
// that spans start and end on character boundaries.
class InvariantChecker {
 public:
  // Keeps a view of the source, and the checks compare pointers. The source must therefore be the
  // very buffer that was parsed, not an equal copy, and must outlive the checker.
  InvariantChecker(std::string_view source, bool valid_utf8) : source_(source), valid_utf8_(valid_utf8) {}

  // A failed ASSERT leaves just the function it stands in. After a failure in check_line or
  // check_cell this loop goes on, and callers have to ask gtest whether a check failed.
  void check(const MdText& document) const {
    for (const MdLine& line : document.lines) {
      // Fence lines switch code mode on and off while parsing and must not reach the finished
      // document.
      ASSERT_FALSE(std::holds_alternative<MdLine::CodeFence>(line.value));
      if (const auto* normal = std::get_if<MdLine::Normal>(&line.value)) check_line(normal->line);
      if (const auto* row = std::get_if<MdLine::TableRow>(&line.value)) {
        ASSERT_FALSE(row->cells.cells.empty());
        for (const SpanLine& cell : row->cells.cells) check_cell(cell);
      }
    }
  }

 private:
  // Walks the spans with a moving lower bound: each must begin at or after the end of the one
  // before and end within the source. Gaps are allowed, since dropped markers lie there. The bound
  // starts anew for each line or cell.
  void check_spans(const std::vector<Span>& spans) const {
    const char* previous_end = source_.data();
    for (const Span& span : spans) {
      ASSERT_GE(span.text.data(), previous_end) << "spans overlap or run backwards";
      ASSERT_LE(span.text.data() + span.text.size(), source_.data() + source_.size());
      previous_end = span.text.data() + span.text.size();
      // Random bytes can hold stray continuation bytes next to a marker, so the boundary checks
      // make sense for valid UTF-8 alone.
      if (!valid_utf8_) continue;
      ASSERT_FALSE(!span.text.empty() && is_continuation_byte(span.text.front()));
      // The byte after the span is read only when the span ends before the source does; at the
      // very end there is none to look at.
      ASSERT_FALSE(previous_end < source_.data() + source_.size() && is_continuation_byte(*previous_end));
    }
  }

  void check_line(const SpanLine& line) const {
    check_spans(line.spans);
    switch (line.kind.tag) {
      case LineKind::Code:
        // A code line holds one span with just the code flag set, even when the line is blank and
        // the span is empty. Hence the return before the check below that no span is empty.
        ASSERT_EQ(line.spans.size(), 1u);
        ASSERT_EQ(line.spans[0], (Span{line.spans[0].text, false, false, true, false}));
        return;
      case LineKind::Header:
        ASSERT_GE(line.kind.level, 1);
        ASSERT_LE(line.kind.level, 8);
        break;
      case LineKind::ListItem:
        // Depth counts the blanks before the star. Three is the most: with a fourth, as in "|    *
        // x|", the cell is a paragraph and the star an italic marker.
        ASSERT_LE(line.kind.depth(), 3);
        break;
      default:
        ASSERT_EQ(line.kind.level, 0);
    }
    for (const Span& span : line.spans) ASSERT_FALSE(span.text.empty());
  }

  // A cell can be a paragraph, list item or quote, but "# h" in a cell stays text. Trimming is
  // checked at the outer edges alone, and a code span there is exempt because its blanks are
  // content: "|` a `|" keeps " a ".
  void check_cell(const SpanLine& cell) const {
    ASSERT_NE(cell.kind.tag, LineKind::Header);
    ASSERT_NE(cell.kind.tag, LineKind::Code);
    check_line(cell);
    // A blank cell has no spans, and front() and back() on an empty vector are undefined.
    if (cell.spans.empty()) return;
    const Span& first = cell.spans.front();
    const Span& last = cell.spans.back();
    ASSERT_FALSE(!first.code && starts_with_white_space(first.text));
    ASSERT_FALSE(!last.code && ends_with_white_space(last.text));
  }

  std::string_view source_;
  bool valid_utf8_;
};

TEST(HostileInput, LongLinesOfOneMarker) {
  constexpr std::size_t TEN_MEGABYTES = 10'000'000;
  // An even run of stars toggles bold on and off and leaves nothing.
  const std::string stars(TEN_MEGABYTES, '*');
  const MdText document = parse_markdown(stars);
  ASSERT_EQ(document.lines.size(), 1u);
  EXPECT_TRUE(std::get<MdLine::Normal>(document.lines[0].value).line.spans.empty());

  for (const char marker : {'*', '~', '`', '\\', '|', '#', '-', ' ', ':', '>'}) {
    // The length is 1,000,001, an odd number, so two-character markers such as "**" and "~~" leave
    // one character over at the end of the line.
    const std::string text(TEN_MEGABYTES / 10 + 1, marker);
    InvariantChecker(text, true).check(parse_markdown(text));
  }
}

TEST(HostileInput, AMillionPipesInOneTableLine) {
  constexpr std::size_t COUNT = 1'000'000;
  const std::string text(COUNT, '|');
  const MdText document = parse_markdown(text);
  ASSERT_EQ(document.lines.size(), 1u);
  const auto& row = std::get<MdLine::TableRow>(document.lines[0].value);
  // The first pipe opens the line and each later one closes an empty cell, so a million pipes give
  // 999,999 cells.
  EXPECT_EQ(row.cells.cells.size(), COUNT - 1);

  std::string separators = "|";
  separators += repeat(":-:|", COUNT);
  const MdText rules = parse_markdown(separators);
  const auto& rule = std::get<MdLine::TableRule>(rules.lines[0].value);
  EXPECT_EQ(rule.alignments.size(), COUNT);
}

TEST(HostileInput, ACellOfAMillionBlankSpans) {
  // " *" alternates blank plain and italic spans, all of which trimming removes.
  std::string text = "|";
  text += repeat(" *", 1'000'000);
  text += " x |";
  const MdText document = parse_markdown(text);
  const auto& row = std::get<MdLine::TableRow>(document.lines[0].value);
  ASSERT_EQ(row.cells.cells.size(), 1u);
  ASSERT_EQ(row.cells.cells[0].spans.size(), 1u);
  EXPECT_EQ(row.cells.cells[0].spans[0].text, "x");
}

TEST(HostileInput, AMillionLines) {
  constexpr std::size_t COUNT = 1'000'000;
  // A line feed ends a line and the last one adds none, so the counts are equal. "\r\n" counts
  // once, and carriage returns without a line feed end nothing, which leaves one long line.
  EXPECT_EQ(parse_markdown(std::string(COUNT, '\n')).lines.size(), COUNT);
  EXPECT_EQ(parse_markdown(repeat("\r\n", COUNT)).lines.size(), COUNT);
  EXPECT_EQ(parse_markdown(std::string(COUNT, '\r')).lines.size(), 1u);
  // A fence that never closes turns all the rest into code.
  std::string unclosed = "```\n";
  unclosed += repeat("* x\n", COUNT);
  EXPECT_EQ(parse_markdown(unclosed).lines.size(), COUNT);
  // Fences alternately open and close with nothing between them, and fence lines are dropped, so
  // no line is left.
  EXPECT_EQ(parse_markdown(repeat("```\n", COUNT)).lines.size(), 0u);
}

TEST(HostileInput, RandomMarkerSoupKeepsTheInvariants) {
  // Each piece is whole, valid UTF-8, so any sequence of them is valid too and the boundary checks
  // can be on. The pieces include characters of two, three and four bytes and white space beyond
  // ASCII.
  constexpr std::string_view PIECES[] = {"*",  "**",   "~",   "~~", "`",   "```",    "\\",     "|",
                                         " ",  "-",    ":",   "#",  "> ",  ">",      "\t",     "\n",
                                         "\r", "a",    "é",   "日", "😀",   "\u00A0", "\u3000", "\u2028",
                                         "* ", "    ", " * ", "##", "---", "|-",     "\r\n"};
  // The fixed seed makes a failure repeat with the same standard library; the distributions may
  // draw other values in another one.
  std::mt19937 random(20240601);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(PIECES) - 1);
  std::uniform_int_distribution<int> length(0, 80);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (int i = length(random); i > 0; --i) text += PIECES[piece(random)];
    // Adds the input to the failure message, since the checker's own messages don't show it.
    SCOPED_TRACE(text);
    InvariantChecker(text, true).check(parse_markdown(text));
    // The checker's ASSERTs don't end this test, so it stops itself at the first bad input.
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TEST(HostileInput, RandomBytesStayInBounds) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length(0, 200);
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    for (int i = length(random); i > 0; --i) text += static_cast<char>(byte(random));
    // Broken UTF-8 turns off the boundary checks, but spans must still keep their order and stay
    // inside the text.
    InvariantChecker(text, false).check(parse_markdown(text));
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace velmark
