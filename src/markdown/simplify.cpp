#include "markdown/simplify.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <memory>

#include "text/byte_blocks.h"

namespace velmark {

namespace {

constexpr std::size_t BLOCK = bytes::BLOCK_SIZE;
constexpr std::size_t NOT_FOUND = std::string_view::npos;

// The room a rewrite of `size` bytes needs: a "]" grows to three bytes, and a run
// copied a block at a time writes as many as 15 bytes past its end.
constexpr std::size_t rewritten_room(std::size_t size) { return 3 * size + BLOCK; }

// Where a rewrite ended: the end of what it wrote, and the offset in its segment of
// the "<" it stopped at, or the segment's size.
struct Rewritten {
  char* to;
  std::size_t stop;
};

// Writes `segment` at `to` with every "[" as "**" and every "]" as "** ", and gives
// the end of what it wrote; `to` has room for rewritten_room(segment.size()) bytes.
// Its first `clean` bytes are known to hold no bracket. With StopAtOpen it stops
// at the first "<", written up to it.
//
// Each block is stored where it goes in one copy; behind each bracket in it the
// replacement is stored four bytes wide and the rest of the block copied again, the
// bytes past them overwritten next. The text is readable up to `readable_end`: bytes
// past the segment, to the end of its text, are read but never used; within the last
// two blocks of the text bytes go one at a time.
template <bool StopAtOpen>
Rewritten rewrite_brackets(char* to, std::string_view segment, std::size_t clean, const char* readable_end) {
  const char* const begin = segment.data();
  const char* const end = begin + segment.size();
  const auto size = static_cast<std::ptrdiff_t>(segment.size());
  // A copy from behind a bracket reads as far as 31 bytes past its block's start.
  const std::ptrdiff_t readable_blocks_end =
      readable_end - begin - static_cast<std::ptrdiff_t>(2 * BLOCK) + 1;
  const std::ptrdiff_t full_blocks_end =
      std::min(size - static_cast<std::ptrdiff_t>(BLOCK) + 1, readable_blocks_end);
  auto at = static_cast<std::ptrdiff_t>(clean);  // the first byte not yet written
  if (clean < BLOCK) {
    // A clean start shorter than a block, as a list of links has, is read again
    // with the first block rather than copied on its own.
    at = 0;
  } else {
    if (at < readable_blocks_end) {
      bytes::copy_blocks(to, begin, clean);
    } else {
      std::memcpy(to, begin, clean);
    }
    to += clean;
  }

  const auto matches = [](const char* block) {
    return StopAtOpen ? bytes::block_matches<'[', ']', '<'>(block) : bytes::block_matches<'[', ']'>(block);
  };
  // The `length` bytes at `at`, at most a block and already stored at `to`, with
  // the brackets at `hits` replaced; where it stopped at a "<", or nullptr.
  const auto replace = [&](unsigned hits, std::ptrdiff_t length) -> const char* {
    const char* const block = begin + at;
    const char* from = block;
    for (; hits != 0; hits &= hits - 1) {
      const char* bracket = block + std::countr_zero(hits);
      to += bracket - from;
      if (StopAtOpen && *bracket == '<') return bracket;
      std::memcpy(to, "**  ", 4);
      to += *bracket == '[' ? 2 : 3;  // "**" or "** "
      from = bracket + 1;
      std::memcpy(to, from, BLOCK);
    }
    to += block + length - from;
    at += length;
    return nullptr;
  };
  while (at < full_blocks_end) {
    const char* const block = begin + at;
    const unsigned hits = matches(block);
    std::memcpy(to, block, BLOCK);
    if (hits == 0) {
      // Most blocks hold no bracket and are done with that copy.
      to += BLOCK;
      at += BLOCK;
    } else if (const char* open = replace(hits, BLOCK)) {
      return {to, static_cast<std::size_t>(open - begin)};
    }
  }
  if (at < size && at < readable_blocks_end) {
    const char* const block = begin + at;
    std::memcpy(to, block, BLOCK);
    if (const char* open = replace(matches(block) & ((1u << (size - at)) - 1), size - at)) {
      return {to, static_cast<std::size_t>(open - begin)};
    }
  }
  for (const char* from = begin + at; from < end; ++from) {
    if (*from == '[') {
      std::memcpy(to, "**", 2);
      to += 2;
    } else if (*from == ']') {
      std::memcpy(to, "** ", 3);
      to += 3;
    } else if (StopAtOpen && *from == '<') {
      return {to, static_cast<std::size_t>(from - begin)};
    } else {
      *to++ = *from;
    }
  }
  return {to, segment.size()};
}

// The position in `line` of the last ">" after `open`, or NOT_FOUND.
std::size_t tag_close(std::string_view line, std::size_t open) {
  const std::size_t close = bytes::find_last_of<'>'>(line.substr(open + 1));
  return close == NOT_FOUND ? NOT_FOUND : open + 1 + close;
}

}  // namespace

char* LineSimplifier::buffer_for(std::size_t line_size) {
  const std::size_t room = rewritten_room(line_size);
  if (room > room_) {
    buffer_ = std::make_unique_for_overwrite<char[]>(room);
    room_ = room;
  }
  return buffer_.get();
}

std::string_view LineSimplifier::rewritten(std::string_view line, std::size_t first,
                                           const char* readable_end) {
  const auto text_of = [this](char* end) {
    return std::string_view(buffer_.get(), static_cast<std::size_t>(end - buffer_.get()));
  };

  if (line[first] != '<') {
    // Brackets first, until a "<" that may begin a tag.
    const Rewritten head = rewrite_brackets<true>(buffer_for(line.size()), line, first, readable_end);
    if (head.stop == line.size()) return text_of(head.to);
    const std::size_t close = tag_close(line, head.stop);
    const std::size_t rest = close == NOT_FOUND ? head.stop : close + 1;
    return text_of(rewrite_brackets<false>(head.to, line.substr(rest), 0, readable_end).to);
  }

  // A "<" before any bracket: the line loses it and all up to its last ">", when
  // there is one after it.
  const std::size_t close = tag_close(line, first);
  if (close == NOT_FOUND) {
    const std::size_t bracket = bytes::find_first_of<'[', ']'>(line, first + 1);
    if (bracket == line.size()) return line;
    return text_of(rewrite_brackets<false>(buffer_for(line.size()), line, bracket, readable_end).to);
  }
  const std::string_view head = line.substr(0, first);  // holds no bracket
  const std::string_view tail = line.substr(close + 1);
  const std::size_t bracket = bytes::find_first_of<'[', ']'>(tail, 0);
  if (bracket == tail.size()) {
    // Nothing to copy when the tag stands at an end of the line.
    if (tail.empty()) return head;
    if (head.empty()) return tail;
  }
  char* to = buffer_for(head.size() + tail.size());
  std::memcpy(to, head.data(), head.size());
  return text_of(rewrite_brackets<false>(to + head.size(), tail, bracket, readable_end).to);
}

namespace {

// The block at the line's start is read only when it lies within the text. Inlined
// into the simplifier's reading of every line; look_at_line is its form for others.
[[gnu::always_inline]] inline LineLook look_at(std::string_view text, std::size_t start) {
  LineLook look;
  if (text.size() - start < BLOCK) {
    look.end = bytes::find_line_feed(text, start);
    return look;
  }
  const char* const block = text.data() + start;
  const unsigned feeds = bytes::block_matches<'\n'>(block);
  if (feeds == 0) {
    look.end = bytes::find_line_feed(text, start + BLOCK);
    return look;
  }
  const auto length = static_cast<unsigned>(std::countr_zero(feeds));
  look.end = start + length;
  const unsigned marks = bytes::block_matches<'<', '[', ']'>(block) & ((1u << length) - 1);
  look.first = marks == 0 ? length : static_cast<std::size_t>(std::countr_zero(marks));
  return look;
}

}  // namespace

LineLook look_at_line(std::string_view text, std::size_t start) { return look_at(text, start); }

LineSimplifier::Line LineSimplifier::next(std::string_view text, std::size_t start, LineLook look) {
  const auto [end, found_first] = look;
  std::size_t first = found_first;
  const bool ended_by_line_feed = end < text.size();
  Line out{text.substr(start, end - start), ended_by_line_feed ? end + 1 : end, ended_by_line_feed};
  if (!in_fence_) {
    // Most lines hold neither "<" nor brackets, and are kept as they are.
    if (first == NOT_FOUND) first = bytes::find_first_of<'<', '[', ']'>(out.text, 0);
    if (first < out.text.size()) out.text = rewritten(out.text, first, text.data() + text.size());
  }
  // A line that comes out beginning with three backticks opens or closes a block.
  if (out.text.starts_with("```")) in_fence_ = !in_fence_;
  return out;
}

std::string simplified_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  LineSimplifier simplifier;
  for (std::size_t start = 0; start < text.size();) {
    const LineSimplifier::Line line = simplifier.next(text, start, look_at(text, start));
    out.append(line.text);
    if (line.ended_by_line_feed) out += '\n';
    start = line.next;
  }
  return out;
}

bool SimplifiedLines::next(std::string_view& line) {
  const std::string_view text = this->text();
  const std::size_t start = offset();
  if (start >= text.size()) return false;
  const LineLook look = look_at(text, start);
  const std::size_t length = look.end - start;
  // A line shorter than the block the look read that holds no "<" or bracket, as a
  // short table row does, or any such line in a fenced block, is kept as it is: taken
  // here first, with nothing to keep past a call.
  if (look.first == length || (look.first != NOT_FOUND && simplifier_.in_fence())) {
    move_to(look.end + 1);
    line = std::string_view(text.data() + start, length);
    if (line.starts_with("```")) simplifier_.set_in_fence(!simplifier_.in_fence());
    if (line.ends_with('\r')) line.remove_suffix(1);
    return true;
  }
  const LineSimplifier::Line simplified = simplifier_.next(text, start, look);
  move_to(simplified.next);
  line = simplified.text;
  // A last line without a line feed that simplifies to nothing leaves the
  // simplified text ending in the line feed before it: there is no line.
  if (line.empty() && !simplified.ended_by_line_feed) return false;
  // The carriage return of a CRLF line end is taken off after simplifying, as the
  // parser does on the simplified text.
  if (simplified.ended_by_line_feed && line.ends_with('\r')) line.remove_suffix(1);
  return true;
}

}  // namespace velmark
