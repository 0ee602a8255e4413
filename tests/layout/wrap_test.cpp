#include "layout/wrap.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "layout/display_width.h"
#include "layout/line_builders.h"
#include "support/run_tokens.h"
#include "text/utf8.h"

namespace velmark {
namespace {

using testing::bold;
using testing::code;
using testing::plain;
using testing::span_line;
using testing::text_of;

// The parts of a piece worth comparing, with its spans joined to one text. The width includes the
// prefix, so "aaaa " on a list item of level 0 counts 2 + 5 = 7.
struct Piece {
  LineKind kind;
  std::string text;
  std::size_t visible_width;

  friend bool operator==(const Piece&, const Piece&) = default;
  // Used by the matchers to describe a mismatch. The kind's fields go through int so that they
  // print as numbers.
  friend std::ostream& operator<<(std::ostream& os, const Piece& p) {
    return os << "{kind " << int{p.kind.tag} << "/" << int{p.kind.level} << ", \"" << p.text << "\", "
              << p.visible_width << "}";
  }
};

// The expectation is not fatal, so a refused width records a failure and returns no pieces, and
// the caller's own comparison fails after it. The pieces are moved out of the local result.
std::vector<LaidOutSpanLine> wrap_ok(const LaidOutSpanLine& line, std::size_t width) {
  WrapResult result = wrap_span_line(line, width);
  EXPECT_TRUE(std::holds_alternative<std::vector<LaidOutSpanLine>>(result));
  if (auto* pieces = std::get_if<std::vector<LaidOutSpanLine>>(&result)) return std::move(*pieces);
  return {};
}

std::vector<Piece> summarise(const std::vector<LaidOutSpanLine>& pieces) {
  std::vector<Piece> summary;
  for (const LaidOutSpanLine& piece : pieces)
    summary.push_back({piece.kind, text_of(piece), piece.visible_width});
  return summary;
}

// These four differ in prefix and in how they continue: paragraph and code have no prefix, a quote
// repeats its 2 columns on each piece, and an item has 2 on its first piece and goes on as a
// paragraph without any.
constexpr LineKind PARAGRAPH = LineKind::paragraph();
constexpr LineKind QUOTE = LineKind::quote();
constexpr LineKind CODE = LineKind::code();
constexpr LineKind ITEM0 = LineKind::list_item(0);

// The spans of the line are views. The cases build them from string literals, which outlive the
// stored parameters; a temporary string would leave them dangling.
struct WrapCase {
  const char* name;
  LaidOutSpanLine line;
  std::size_t width;
  std::vector<Piece> pieces;
};

// Keeps failure output to the case name instead of a dump of the whole structure.
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class WrapExamples : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapExamples, GivesThesePieces) {
  const WrapCase& c = GetParam();
  EXPECT_THAT(summarise(wrap_ok(c.line, c.width)), ::testing::ElementsAreArray(c.pieces));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, WrapExamples,
    ::testing::Values(WrapCase{"BreaksAfterBlanksThatFit",
                               span_line(PARAGRAPH, {plain("hello world again")}),
                               10,
                               {{PARAGRAPH, "hello ", 6}, {PARAGRAPH, "world ", 6}, {PARAGRAPH, "again", 5}}},
                      WrapCase{"CutsAWordIntoChunks",
                               span_line(PARAGRAPH, {plain("abcdefghijk")}),
                               5,
                               {{PARAGRAPH, "abcde", 5}, {PARAGRAPH, "fghij", 5}, {PARAGRAPH, "k", 1}}},
                      WrapCase{"ListItemContinuesAsParagraph",
                               span_line(ITEM0, {plain("aaaa bbbb cccc")}),
                               10,
                               {{ITEM0, "aaaa ", 7}, {PARAGRAPH, "bbbb cccc", 9}}},
                      WrapCase{"QuoteContinuesAsQuote",
                               span_line(QUOTE, {plain("aaa bbb ccc")}),
                               8,
                               {{QUOTE, "aaa ", 6}, {QUOTE, "bbb ", 6}, {QUOTE, "ccc", 5}}},
                      WrapCase{"TwoPartsBreakBetweenSpansKeepingLeadingSpace",
                               span_line(ITEM0, {bold("Name"), plain(" - short")}),
                               12,
                               {{ITEM0, "Name", 6}, {PARAGRAPH, " - short", 8}}},
                      WrapCase{"BlankMiddleSpanIsDropped",
                               span_line(PARAGRAPH, {plain("abc"), plain(" "), plain("defgh")}),
                               6,
                               {{PARAGRAPH, "abc", 3}, {PARAGRAPH, "defgh", 5}}},
                      // The description's width is the line's less the name and the middle.
                      WrapCase{"TabMiddleSpanIsDropped",
                               span_line(PARAGRAPH, {plain("ab"), plain("\t"), plain("c \u4E00")}),
                               6,
                               {{PARAGRAPH, "ab", 2}, {PARAGRAPH, "c \u4E00", 4}}},
                      WrapCase{"EmptyMiddleSpanCountsAsBlank",
                               span_line(PARAGRAPH, {plain("abc"), plain(""), plain("defgh")}),
                               6,
                               {{PARAGRAPH, "abc", 3}, {PARAGRAPH, "defgh", 5}}},
                      // The middle span is not blank, so the words are broken greedily.
                      WrapCase{"ThreeSpansWithTextInTheMiddleAreNotTwoParts",
                               span_line(PARAGRAPH, {plain("abc"), plain("x"), plain("defgh")}),
                               6,
                               {{PARAGRAPH, "abcx", 4}, {PARAGRAPH, "defgh", 5}}},
                      // «Name» fits but the description does not, so no shortcut.
                      WrapCase{"TwoPartsWhoseLastPartIsTooWideAreWrappedByWords",
                               span_line(PARAGRAPH, {bold("Na"), plain(" aaaa bbbb")}),
                               7,
                               {{PARAGRAPH, "Na aaaa", 7}, {PARAGRAPH, "bbbb", 4}}},
                      WrapCase{"CodeLineIsCutByWidthOnly",
                               span_line(CODE, {code("ab cdefghij")}),
                               4,
                               {{CODE, "ab c", 4}, {CODE, "defg", 4}, {CODE, "hij", 3}}},
                      WrapCase{"WideCharactersAreNotSplit",
                               span_line(PARAGRAPH, {plain("\u4E00\u4E00\u4E00")}),
                               5,
                               {{PARAGRAPH, "\u4E00\u4E00", 4}, {PARAGRAPH, "\u4E00", 2}}},
                      // First prefix 3 leaves a maximum token width of 0: every character is a
                      // token and the first does not fit beside the bullet.
                      WrapCase{"NoRoomBesideTheBullet",
                               span_line(LineKind::list_item(1), {plain("ab")}),
                               3,
                               {{LineKind::list_item(1), "", 3}, {PARAGRAPH, "ab", 2}}},
                      // First prefix 5 exceeds the width: tokens are unlimited.
                      WrapCase{"PrefixWiderThanWidth",
                               span_line(LineKind::list_item(3), {plain("abcdef")}),
                               3,
                               {{LineKind::list_item(3), "", 5}, {PARAGRAPH, "abcdef", 6}}},
                      WrapCase{"HeaderKeepsItsLevel",
                               span_line(LineKind::header(2), {plain("aaa bbb")}),
                               4,
                               {{LineKind::header(2), "aaa ", 4}, {LineKind::header(2), "bbb", 3}}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(WrapSpanLine, RefusesWidthsBelowThree) {
  const LaidOutSpanLine line = span_line(PARAGRAPH, {plain("abc def")});
  for (std::size_t width : {0U, 1U, 2U}) {
    // The error carries the refused width. std::get throws if pieces come back instead, so
    // wrapping at these widths would fail the test.
    EXPECT_EQ(std::get<WidthTooSmall>(wrap_span_line(line, width)), WidthTooSmall{width});
  }
}

TEST(WrapSpanLine, PiecesKeepFlagsJustificationAndViewIntoTheSameText) {
  const std::string text = "bold words here";
  LaidOutSpanLine line = span_line(PARAGRAPH, {bold(text)});
  line.justification = Justification{20, ColumnAlignment::Right};
  const auto pieces = wrap_ok(line, 6);
  ASSERT_EQ(pieces.size(), 3U);
  // Moves forward with each span checked. A span may start after the previous end, since blanks
  // can be dropped, but not before it, so repeated or reordered text is caught.
  const char* previous_end = text.data();
  for (const LaidOutSpanLine& piece : pieces) {
    EXPECT_EQ(piece.justification, line.justification);
    for (const Span& span : piece.spans) {
      EXPECT_TRUE(span.bold);
      EXPECT_GE(span.text.data(), previous_end);
      EXPECT_LE(span.text.data() + span.text.size(), text.data() + text.size());
      previous_end = span.text.data() + span.text.size();
    }
  }
}

TEST(WrapSpanLine, SpacesInsideInlineCodeBelongToTheWord) {
  // The blanks in the code span offer no break: "c d e" is 5 wide and does not fit after the 3 of
  // "ab ". On the next line the "f" joins it and fills exactly 6.
  const auto pieces = wrap_ok(span_line(PARAGRAPH, {plain("ab "), code("c d e"), plain("f")}), 6);
  EXPECT_THAT(summarise(pieces),
              ::testing::ElementsAre(Piece{PARAGRAPH, "ab ", 3}, Piece{PARAGRAPH, "c d ef", 6}));
}

// Whatever the text, pieces only drop blank runs, keep it in order and measure
// themselves the way conversion measures a line.
TEST(WrapSpanLine, PiecesCoverTheTextAndMeasureThemselves) {
  // Mixes the awkward inputs: a two-column ideograph, a combining accent, an invalid byte, a
  // truncated sequence, a tab and an ideographic space, which is blank but not ASCII.
  const std::vector<std::string_view> alphabet = {"a",    "bc",       " ",  "  ",     "\u4E00", "e\u0301",
                                                  "\xFF", "\xE4\xB8", "\t", "\u3000", "xyzzy"};
  const std::vector<LineKind> kinds = {PARAGRAPH, ITEM0, LineKind::list_item(3), QUOTE, CODE};
  std::uint32_t seed = 12345;
  // The seed is fixed, so a failure repeats on the next run. The multiplication relies on unsigned
  // wrap-around. The comma operator stores the new seed and then returns it shifted, because the
  // low bits of such a generator repeat after short periods.
  const auto next = [&seed] { return seed = seed * 1664525U + 1013904223U, seed >> 8; };
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const std::size_t parts = next() % 40;
    // The test for zero parts avoids a modulo by zero; cut then stays 0 and both spans are empty.
    const std::size_t cut_after = parts == 0 ? 0 : next() % parts;
    std::size_t cut = 0;
    for (std::size_t i = 0; i < parts; ++i) {
      text += alphabet[next() % alphabet.size()];
      // The cut falls on the border between two parts, so it does not split a valid character
      // across the two spans.
      if (i == cut_after) cut = text.size();
    }
    const LineKind kind = kinds[next() % kinds.size()];
    // Taken only once text is complete, because appending may move the buffer and leave earlier
    // views dangling.
    const std::string_view view = text;
    const LaidOutSpanLine line = span_line(kind, {plain(view.substr(0, cut)), bold(view.substr(cut))});
    // Gives 3 to 14. Starting at 3 keeps to the widths that wrapping accepts.
    const std::size_t width = 3 + next() % 12;

    std::string joined;
    for (const LaidOutSpanLine& piece : wrap_ok(line, width)) {
      // An item's later pieces turn into paragraphs, so a changed kind means the continuation
      // prefix of the original kind applies. Pieces that keep the kind are measured with its
      // normal prefix.
      std::size_t measured = piece.kind == kind ? prefix_width(kind) : follow_prefix(kind);
      for (const Span& span : piece.spans) measured += display_width(span.text);
      EXPECT_EQ(piece.visible_width, measured) << text;
      joined += text_of(piece);
    }
    EXPECT_LE(joined.size(), text.size());
    // Takes its argument by value, so text stays intact for the failure messages. Removing single
    // bytes is fine for these two, as UTF-8 does not use them inside longer characters.
    const auto strip = [](std::string s) {
      std::erase_if(s, [](char c) { return c == ' ' || c == '\t'; });
      return s;
    };
    // Only blank runs go missing: everything that is not white space survives.
    std::string expected = strip(text);
    std::string got = strip(joined);
    // This blank is three bytes long in UTF-8 and has to be removed as a unit; a filter on single
    // bytes would also damage other characters.
    const auto drop_ideographic_space = [](std::string& s) {
      for (std::size_t at; (at = s.find("\u3000")) != std::string::npos;) s.erase(at, 3);
    };
    drop_ideographic_space(expected);
    drop_ideographic_space(got);
    EXPECT_EQ(got, expected) << text;
  }
}

TEST(SplitTokens, CutsAtBlankChangesSpanEndsAndTheMaximum) {
  const std::vector<Span> spans = {plain("ab  cdefg"), plain(""), bold("h i"), code("j k")};
  // A token lists its width in columns, its first byte, the byte after its last, the index of its
  // span and whether it is blank. The empty span gives no token but keeps its index, so "h"
  // belongs to span 2. "cdefg" is cut at the maximum of 3, while "j k" stays whole because blanks
  // in code are not break points.
  EXPECT_THAT(split_tokens(spans, 3), ::testing::ElementsAre(WrapToken{2, 0, 2, 0, false},    // ab
                                                             WrapToken{2, 2, 4, 0, true},     // two blanks
                                                             WrapToken{3, 4, 7, 0, false},    // cde
                                                             WrapToken{2, 7, 9, 0, false},    // fg
                                                             WrapToken{1, 0, 1, 2, false},    // h
                                                             WrapToken{1, 1, 2, 2, true},     //
                                                             WrapToken{1, 2, 3, 2, false},    // i
                                                             WrapToken{3, 0, 3, 3, false}));  // j k
}

TEST(SplitTokens, SmallMaximaAndWideCharacters) {
  const std::vector<Span> ideographs = {plain("\u4E00\u4E00")};
  // An ideograph is two columns wide and cannot be cut, so it exceeds the maximum of 1 as a token
  // of its own. Its offsets advance by 3 bytes.
  EXPECT_THAT(split_tokens(ideographs, 1),
              ::testing::ElementsAre(WrapToken{2, 0, 3, 0, false}, WrapToken{2, 3, 6, 0, false}));
  // ASCII after an over-wide character still starts tokens of its own.
  const std::vector<Span> mixed = {plain("\u4E00ab"), code("c d  ")};
  // With a maximum of 1 the code span is cut at every character too, yet its spaces are still not
  // marked blank, so they cannot be dropped at a break.
  EXPECT_THAT(split_tokens(mixed, 1),
              ::testing::ElementsAre(WrapToken{2, 0, 3, 0, false}, WrapToken{1, 3, 4, 0, false},
                                     WrapToken{1, 4, 5, 0, false}, WrapToken{1, 0, 1, 1, false},
                                     WrapToken{1, 1, 2, 1, false}, WrapToken{1, 2, 3, 1, false},
                                     WrapToken{1, 3, 4, 1, false}, WrapToken{1, 4, 5, 1, false}));
  // Only the width cuts here: 3 columns, then the remaining 2, although the second token consists
  // of nothing but spaces.
  EXPECT_THAT(split_tokens(std::vector<Span>{code("c d  ")}, 3),
              ::testing::ElementsAre(WrapToken{3, 0, 3, 0, false}, WrapToken{2, 3, 5, 0, false}));
  const std::vector<Span> letters = {plain("abc")};
  // A maximum of 0 still makes progress, one character per token, as a maximum of 1 does.
  EXPECT_EQ(split_tokens(letters, 0).size(), 3U);
  EXPECT_THAT(split_tokens(letters, NO_TOKEN_LIMIT), ::testing::ElementsAre(WrapToken{3, 0, 3, 0, false}));
  // Single blanks between words, with no maximum, and with maxima of one and zero.
  const std::vector<Span> words = {plain("ab c d ")};
  // Without a maximum only the change between text and blanks cuts, so "ab" stays together.
  EXPECT_THAT(split_tokens(words, NO_TOKEN_LIMIT),
              ::testing::ElementsAre(WrapToken{2, 0, 2, 0, false}, WrapToken{1, 2, 3, 0, true},
                                     WrapToken{1, 3, 4, 0, false}, WrapToken{1, 4, 5, 0, true},
                                     WrapToken{1, 5, 6, 0, false}, WrapToken{1, 6, 7, 0, true}));
  // Both maxima give the same tokens: "ab" falls into two, and the single blanks keep their mark.
  for (const std::size_t maximum : {1, 0}) {
    EXPECT_THAT(split_tokens(words, maximum),
                ::testing::ElementsAre(WrapToken{1, 0, 1, 0, false}, WrapToken{1, 1, 2, 0, false},
                                       WrapToken{1, 2, 3, 0, true}, WrapToken{1, 3, 4, 0, false},
                                       WrapToken{1, 4, 5, 0, true}, WrapToken{1, 5, 6, 0, false},
                                       WrapToken{1, 6, 7, 0, true}))
        << maximum;
  }
  // A broken sequence is one replacement character of one column per byte.
  const std::vector<Span> broken = {plain("\xE4\xB8z")};
  // The two stray bytes count one column each and fill the maximum of 2, so "z" starts a new
  // token.
  EXPECT_THAT(split_tokens(broken, 2),
              ::testing::ElementsAre(WrapToken{2, 0, 2, 0, false}, WrapToken{1, 2, 3, 0, false}));
}

// The tokens of `text` (inline code when `code`) found a character at a time: each
// character decoded and measured, a token cut where blankness changes or the maximum
// would be passed.
std::vector<WrapToken> tokens_by_character(std::string_view text, bool code, std::size_t max_width) {
  std::vector<WrapToken> tokens;
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedChar c = decode_utf8(text, pos);
    const auto width = static_cast<std::size_t>(codepoint_width(c.value));
    const bool blank = !code && is_white_space(c.value);
    if (!tokens.empty() && tokens.back().end == pos && tokens.back().blank == blank &&
        tokens.back().width + width <= max_width) {
      tokens.back().width += width;
      tokens.back().end += c.length;
    } else {
      tokens.push_back({width, pos, pos + c.length, 0, blank});
    }
    pos += c.length;
  }
  return tokens;
}

// Numbers below a bound, the same on every run.
class Numbers {
 public:
  explicit Numbers(std::uint32_t seed) : seed_(seed) {}
  std::size_t operator()(std::size_t bound) {
    seed_ = seed_ * 1103515245u + 12345u;
    return static_cast<std::size_t>(seed_ >> 16) % bound;
  }

 private:
  std::uint32_t seed_;
};

// A text of 1 to `most` bytes, its last piece running past: mostly words and single
// blanks, as in prose, with one of `parts` in about one place of `one_in`.
std::string prose(Numbers& next, const std::vector<std::string>& parts, std::size_t most,
                  std::size_t one_in) {
  std::string text;
  const std::size_t size = 1 + next(most);
  while (text.size() < size) {
    text += next(one_in) == 0 ? parts[next(parts.size())] : (next(2) == 0 ? "word" : " ");
  }
  return text;
}

// Long spans are read a window of bytes at a time: tokens that end inside a window,
// at its edge or past it, that fill it, that end the span in the window overlapping
// the one before, and that meet bytes other than blanks and visible ASCII. Shorter
// spans and inline code are read a token at a time.
TEST(SplitTokens, SpansGiveTheTokensFoundACharacterAtATime) {
  const std::vector<std::string> parts = {"a",
                                          "word",
                                          "longer_words",
                                          std::string(62, 'x'),
                                          std::string(63, 'y'),
                                          std::string(70, 'z'),
                                          " ",
                                          "  ",
                                          "\t",
                                          "\u00E9",
                                          "\u3000",
                                          "\u4E00\u4E01",
                                          "\x01",
                                          "\x7F",
                                          "\xE4\xB8",
                                          std::string(50, ' ')};
  Numbers next(12345);
  for (int round = 0; round < 400; ++round) {
    const std::string text = prose(next, parts, 240, 3);
    // Held in a buffer of exactly its length, so that a read past the span is caught
    // by AddressSanitizer.
    const std::vector<char> buffer(text.begin(), text.end());
    const std::string_view view(buffer.data(), buffer.size());
    const bool as_code = round % 4 == 0;
    const Span span = as_code ? code(view) : plain(view);
    for (const std::size_t maximum :
         {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{62}, std::size_t{63}, NO_TOKEN_LIMIT}) {
      EXPECT_EQ(split_tokens({&span, 1}, maximum), tokens_by_character(text, as_code, maximum))
          << "maximum " << maximum << ": \"" << text << "\"";
    }
  }
}

// The pieces of a wrapped line as the kind, span texts and width of each.
struct TokenPiece {
  LineKind kind;
  std::vector<std::string> texts;
  std::size_t visible_width;

  friend bool operator==(const TokenPiece&, const TokenPiece&) = default;
  friend std::ostream& operator<<(std::ostream& os, const TokenPiece& p) {
    os << "{kind " << int{p.kind.tag} << ", " << p.visible_width << ":";
    for (const std::string& text : p.texts) os << " \"" << text << "\"";
    return os << "}";
  }
};

std::vector<TokenPiece> token_pieces(const std::vector<LaidOutSpanLine>& pieces) {
  std::vector<TokenPiece> summary;
  for (const LaidOutSpanLine& piece : pieces) {
    summary.push_back({piece.kind, {}, piece.visible_width});
    for (const Span& span : piece.spans) summary.back().texts.emplace_back(span.text);
  }
  return summary;
}

// `line` broken greedily a token at a time, its tokens found a character at a time.
std::vector<TokenPiece> break_token_by_token(const LaidOutSpanLine& line, std::size_t width) {
  const std::size_t first = prefix_width(line.kind);
  const std::size_t maximum = first > width ? NO_TOKEN_LIMIT : width - first;
  std::vector<TokenPiece> pieces{{line.kind, {}, first}};
  for (const Span& span : line.spans) {
    for (const WrapToken& token : tokens_by_character(span.text, span.code, maximum)) {
      if (pieces.back().visible_width + token.width > width) {
        if (token.blank) continue;
        pieces.push_back({continuation_kind(line.kind), {}, follow_prefix(line.kind)});
      }
      pieces.back().texts.emplace_back(span.text.substr(token.start, token.end - token.start));
      pieces.back().visible_width += token.width;
    }
  }
  return pieces;
}

// Copies of the pieces it is handed.
class CopiedPieces final : public PieceSink {
 public:
  void take(const LaidOutSpanLine& piece) override { pieces.push_back(piece); }
  std::vector<LaidOutSpanLine> pieces;
};

// The pieces with each run cut into its tokens, runs of blanks and of other bytes;
// a run holds bytes from the blank to '~' only, and no more than 63.
std::vector<TokenPiece> runs_cut_into_tokens(const std::vector<LaidOutSpanLine>& pieces) {
  std::vector<TokenPiece> summary;
  for (const LaidOutSpanLine& piece : pieces) {
    summary.push_back({piece.kind, {}, piece.visible_width});
    std::vector<std::string>& texts = summary.back().texts;
    for (std::size_t k = 0; k < piece.spans.size(); ++k) {
      const std::string_view text = piece.spans[k].text;
      if (k >= RUN_MARKS || ((piece.runs >> k) & 1) == 0) {
        texts.emplace_back(text);
        continue;
      }
      EXPECT_LE(text.size(), 63U);
      EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char c) { return c >= ' ' && c <= '~'; })) << text;
      for (const std::string_view token : testing::run_tokens(text)) texts.emplace_back(token);
    }
  }
  return summary;
}

// In rooms of a window's width and more, the tokens of a window that fit what is left
// of the piece are taken together, as a run for the writer. Lines of prose with runs of blanks, long words
// and other characters between, in spans of every length, and list items and quotes,
// whose later pieces start narrower or wider than the first, break into the pieces
// and spans that breaking a token at a time gives, and, wrapped in runs, into the
// same once each run is cut into its tokens.
TEST(WrapSpanLine, WideRoomsBreakAsTakingATokenAtATimeDoes) {
  const std::vector<std::string> parts = {"a",      "longer_words", std::string(70, 'z'), "  ",  "\t",
                                          "\u00E9", "\u4E00",       std::string(20, ' '), "\x01"};
  const std::vector<LineKind> kinds = {PARAGRAPH, ITEM0, LineKind::list_item(3), QUOTE};
  Numbers next(2024);
  std::size_t marked = 0;  // pieces with runs
  for (int round = 0; round < 300; ++round) {
    const std::string text = prose(next, parts, 700, 4);
    // Held in a buffer of exactly its length, so that a read past it is caught by
    // AddressSanitizer; four spans, so that no line is taken as a name and its text.
    const std::vector<char> buffer(text.begin(), text.end());
    const std::string_view view(buffer.data(), buffer.size());
    std::size_t cuts[3] = {next(view.size() + 1), next(view.size() + 1), next(view.size() + 1)};
    std::sort(std::begin(cuts), std::end(cuts));
    const Span last = round % 3 == 0 ? code(view.substr(cuts[2])) : plain(view.substr(cuts[2]));
    const LaidOutSpanLine line =
        span_line(kinds[next(kinds.size())],
                  {plain(view.substr(0, cuts[0])), bold(view.substr(cuts[0], cuts[1] - cuts[0])),
                   plain(view.substr(cuts[1], cuts[2] - cuts[1])), last});
    for (const std::size_t width : {std::size_t{63}, std::size_t{65}, std::size_t{66}, std::size_t{80},
                                    std::size_t{100}, std::size_t{127}, std::size_t{300}}) {
      if (line.visible_width <= width) continue;
      const std::vector<TokenPiece> expected = break_token_by_token(line, width);
      EXPECT_EQ(token_pieces(wrap_ok(line, width)), expected) << "width " << width << ": \"" << text << "\"";
      CopiedPieces in_runs;
      LaidOutSpanLine piece;
      wrap_span_line_in_runs(line, width, piece, in_runs);
      EXPECT_EQ(runs_cut_into_tokens(in_runs.pieces), expected)
          << "width " << width << ": \"" << text << "\"";
      for (const LaidOutSpanLine& made : in_runs.pieces) marked += made.runs != 0 ? 1 : 0;
    }
  }
  EXPECT_GT(marked, 0U);
}

// Spans of sixteen bytes and more, where words and blanks are found a block at a
// time: words that end inside the block, at its edge and past it, cut by the
// maximum, and followed by what is not a single blank.
struct LongSpanCase {
  const char* name;
  Span span;
  std::size_t max_width;
  std::vector<WrapToken> tokens;
};

void PrintTo(const LongSpanCase& c, std::ostream* os) { *os << c.name; }

class SplitTokensInLongSpans : public ::testing::TestWithParam<LongSpanCase> {};

TEST_P(SplitTokensInLongSpans, GivesTheseTokens) {
  const LongSpanCase& c = GetParam();
  EXPECT_THAT(split_tokens({&c.span, 1}, c.max_width), ::testing::ElementsAreArray(c.tokens));
}

INSTANTIATE_TEST_SUITE_P(
    Spans, SplitTokensInLongSpans,
    ::testing::Values(
        LongSpanCase{"WordEndsInsideTheBlock",
                     plain("fifteen_letters one"),
                     NO_TOKEN_LIMIT,
                     {{15, 0, 15, 0, false}, {1, 15, 16, 0, true}, {3, 16, 19, 0, false}}},
        LongSpanCase{"WordFillsTheBlock",
                     plain("sixteen_letters_ two"),
                     NO_TOKEN_LIMIT,
                     {{16, 0, 16, 0, false}, {1, 16, 17, 0, true}, {3, 17, 20, 0, false}}},
        LongSpanCase{"WordRunsToTheEndOfTheSpan",
                     plain("a sixteen_letters_"),
                     NO_TOKEN_LIMIT,
                     {{1, 0, 1, 0, false}, {1, 1, 2, 0, true}, {16, 2, 18, 0, false}}},
        LongSpanCase{
            "WordCutByTheMaximum",
            plain("abcdefghijklmnopqrst"),
            6,
            {{6, 0, 6, 0, false}, {6, 6, 12, 0, false}, {6, 12, 18, 0, false}, {2, 18, 20, 0, false}}},
        LongSpanCase{
            "MaximumOfOne",
            plain("ab cd ef gh ij kl mn"),
            1,
            {{1, 0, 1, 0, false},   {1, 1, 2, 0, false},   {1, 2, 3, 0, true},    {1, 3, 4, 0, false},
             {1, 4, 5, 0, false},   {1, 5, 6, 0, true},    {1, 6, 7, 0, false},   {1, 7, 8, 0, false},
             {1, 8, 9, 0, true},    {1, 9, 10, 0, false},  {1, 10, 11, 0, false}, {1, 11, 12, 0, true},
             {1, 12, 13, 0, false}, {1, 13, 14, 0, false}, {1, 14, 15, 0, true},  {1, 15, 16, 0, false},
             {1, 16, 17, 0, false}, {1, 17, 18, 0, true},  {1, 18, 19, 0, false}, {1, 19, 20, 0, false}}},
        // Two blanks are one token, a blank and a tab one of five columns, and letters
        // past ASCII belong to their word.
        LongSpanCase{"BlanksThatAreNotASingleSpace",
                     plain("word  two \tthree \u00E9t\u00E9 end"),
                     NO_TOKEN_LIMIT,
                     {{4, 0, 4, 0, false},
                      {2, 4, 6, 0, true},
                      {3, 6, 9, 0, false},
                      {5, 9, 11, 0, true},
                      {5, 11, 16, 0, false},
                      {1, 16, 17, 0, true},
                      {3, 17, 22, 0, false},
                      {1, 22, 23, 0, true},
                      {3, 23, 26, 0, false}}},
        LongSpanCase{"ControlCharacterJoinsItsWord",
                     plain("word\x01joined and more text"),
                     NO_TOKEN_LIMIT,
                     {{10, 0, 11, 0, false},
                      {1, 11, 12, 0, true},
                      {3, 12, 15, 0, false},
                      {1, 15, 16, 0, true},
                      {4, 16, 20, 0, false},
                      {1, 20, 21, 0, true},
                      {4, 21, 25, 0, false}}},
        LongSpanCase{"InlineCodeIsCutByWidthOnly",
                     code("code with spaces in it"),
                     8,
                     {{8, 0, 8, 0, false}, {8, 8, 16, 0, false}, {6, 16, 22, 0, false}}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace velmark
