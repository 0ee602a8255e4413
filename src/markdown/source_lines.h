// Source lines read one at a time, for a parser that streams through a document.
//
// A line is cut at each line feed, which it loses, together with a carriage return
// right before it; a last line without a line feed is kept whole, a carriage return
// at its end included. A text ending in a line feed gives no empty line after it.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace velmark {

// Where the next line of a source starts, and the state the source was in there.
struct SourcePosition {
  std::size_t offset = 0;
  // Inside a fenced code block, for a source whose lines depend on that.
  bool in_fence = false;

  friend bool operator==(const SourcePosition&, const SourcePosition&) = default;
};

// The lines of a document, read forwards, with a way back to any earlier line: the
// part of a block too large to hold is read again to be laid out after it has been
// measured.
class SourceLines {
 public:
  virtual ~SourceLines() = default;

  // Where the next line starts, for seek(). Seeking back gives the same lines again.
  [[nodiscard]] virtual SourcePosition position() const = 0;
  virtual void seek(SourcePosition position) = 0;

  // The next line, or false at the end. The view stays valid until the next call
  // of next() or seek(), or for as long as the source when in_text(line).
  [[nodiscard]] virtual bool next(std::string_view& line) = 0;

  // Whether `line` lies in the text the source reads, not in a buffer of its own.
  [[nodiscard]] virtual bool in_text(std::string_view /*line*/) const { return false; }

  // Moves past empty lines that come next, each ended by a line feed, and gives how
  // many; next() would have given each of them as an empty line. A source may skip
  // none.
  [[nodiscard]] virtual std::size_t skip_empty_lines() { return 0; }

  // The same for lines of a lone "|": moves past those that come next, each ended by
  // a line feed, and gives how many. A source may skip none.
  [[nodiscard]] virtual std::size_t skip_lone_bar_lines() { return 0; }
};

// Copies of lines, kept for as long as a block is laid out. Copies never move, and
// the store's memory is reused from block to block.
class LineStore {
 public:
  // A copy of `line`, valid until clear().
  [[nodiscard]] std::string_view keep(std::string_view line);
  void clear();
  // The bytes the copies take.
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  // Lines go into chunks of this size; a longer line has one of its own.
  static constexpr std::size_t CHUNK_SIZE = 64 * 1024;

  struct Chunk {
    std::unique_ptr<char[]> bytes;
    std::size_t room = 0;
  };
  std::vector<Chunk> chunks_;
  std::size_t current_ = 0;  // the chunk being filled
  std::size_t used_ = 0;     // bytes used of it
  std::size_t size_ = 0;
};

// Cuts the line that starts at `start` off `text`: its text without the line end,
// and where the following line starts.
struct CutLine {
  std::string_view line;
  std::size_t next = 0;
  bool ended_by_line_feed = false;
};
[[nodiscard]] CutLine cut_line(std::string_view text, std::size_t start);

// Lines cut from one text in memory; a position's offset is a byte offset into it.
class LinesOfText : public SourceLines {
 public:
  explicit LinesOfText(std::string_view text) : text_(text) {}

  [[nodiscard]] SourcePosition position() const override { return {position_, false}; }
  void seek(SourcePosition position) override { position_ = position.offset; }
  [[nodiscard]] bool in_text(std::string_view line) const override;
  // No rewrite changes an empty line or a lone "|", and none starts or ends a fence.
  [[nodiscard]] std::size_t skip_empty_lines() override;
  [[nodiscard]] std::size_t skip_lone_bar_lines() override;

 protected:
  // Cuts the next line off the text and moves past it; false at the end.
  [[nodiscard]] bool cut_next(CutLine& cut);
  // For a source that cuts its lines itself: the text, where the next line starts,
  // and a move to the start of a later one.
  [[nodiscard]] std::string_view text() const { return text_; }
  [[nodiscard]] std::size_t offset() const { return position_; }
  void move_to(std::size_t offset) { position_ = offset; }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
};

// The lines of a text as they are.
class TextLines final : public LinesOfText {
 public:
  using LinesOfText::LinesOfText;
  [[nodiscard]] bool next(std::string_view& line) override;
};

}  // namespace velmark
