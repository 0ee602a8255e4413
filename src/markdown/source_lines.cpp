/*
 * Cuts a text in memory into lines and keeps copies of lines in reusable chunks. cut_next applies
 * cut_line at position_ and moves it to the next line's start, and TextLines::next then drops the
 * carriage return. The skip methods advance the same position_, so reading carries on behind what
 * they passed. LineStore is separate: the views it gives point into its chunks.
 */
#include "markdown/source_lines.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "text/byte_blocks.h"

namespace velmark {

// `start` may equal the text's size but not pass it, or the length given to memchr would wrap. For
// "a\nb", start 0 gives "a" with next 2, and start 2 gives "b" with next 3 and no line feed.
CutLine cut_line(std::string_view text, std::size_t start) {
  const char* from = text.data() + start;
  const void* lf = std::memchr(from, '\n', text.size() - start);
  if (lf == nullptr) return {text.substr(start), text.size(), false};
  const auto end = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
  return {text.substr(start, end - start), end + 1, true};
}

std::string_view LineStore::keep(std::string_view line) {
  // A chunk's unused tail is given up once a line does not fit: with 60000 of 65536 bytes used, a
  // line of 6000 goes to another chunk.
  while (current_ < chunks_.size() && chunks_[current_].room - used_ < line.size()) {
    ++current_;
    used_ = 0;
  }
  if (current_ == chunks_.size()) {
    const std::size_t room = std::max(CHUNK_SIZE, line.size());
    // Growing the vector moves only the owning pointers, not the bytes, so views given out earlier
    // stay valid.
    chunks_.push_back({std::make_unique_for_overwrite<char[]>(room), room});
    used_ = 0;
  }
  char* copy = chunks_[current_].bytes.get() + used_;
  if (!line.empty()) std::memcpy(copy, line.data(), line.size());
  used_ += line.size();
  size_ += line.size();
  return {copy, line.size()};
}

void LineStore::clear() {
  // One chunk is kept for the next block, unless it was made for one long line.
  if (chunks_.size() > 1) chunks_.resize(1);
  if (!chunks_.empty() && chunks_.front().room > CHUNK_SIZE) chunks_.clear();
  current_ = 0;
  used_ = 0;
  size_ = 0;
}

// Addresses are compared as integers because the line may belong to another buffer. Each test
// guards the subtraction in the next one against wrapping.
bool LinesOfText::in_text(std::string_view line) const {
  const auto begin = reinterpret_cast<std::uintptr_t>(text_.data());
  const auto at = reinterpret_cast<std::uintptr_t>(line.data());
  return at >= begin && at - begin <= text_.size() && line.size() <= text_.size() - (at - begin);
}

std::size_t LinesOfText::skip_empty_lines() {
  // A run of line feeds is passed a block at a time: a document of empty lines
  // would otherwise cost a loop turn for each.
  const std::size_t first = position_;
  position_ = bytes::find_in_blocks(
      text_, position_, [](const char* from) { return ~bytes::block_matches<'\n'>(from) & 0xFFFFu; },
      [](unsigned char byte) { return byte != '\n'; });
  // Each byte passed is a line feed ending one empty line, so the distance is the count.
  return position_ - first;
}

std::size_t LinesOfText::skip_lone_bar_lines() {
  const std::size_t first = position_;
  // Two bytes must remain, so a last "|" without a line feed is left for next(): "|\n|\n|" gives
  // 2.
  while (text_.size() - position_ >= 2 && text_[position_] == '|' && text_[position_ + 1] == '\n')
    position_ += 2;
  return (position_ - first) / 2;
}

bool LinesOfText::cut_next(CutLine& cut) {
  if (position_ >= text_.size()) return false;
  cut = cut_line(text_, position_);
  position_ = cut.next;
  return true;
}

bool TextLines::next(std::string_view& line) {
  CutLine cut;
  if (!cut_next(cut)) return false;
  line = cut.line;
  if (cut.ended_by_line_feed && line.ends_with('\r')) line.remove_suffix(1);
  return true;
}

}  // namespace velmark
