// The bytes a line writer puts, gathered in one fixed buffer on their way to a
// sink, and the escape sequences it puts, kept ready for fixed-size copies.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "output/byte_sink.h"
#include "output/terminal_controls.h"

namespace velmark {

// Whether the text being written may hold bytes the writer does not copy as they
// are: terminal controls, which it drops, and tabs, which it writes as spaces.
// Asked once for a whole document (lines_hold_terminal_controls), it spares a look
// at every piece of a document that has none, as nearly every README; in one that
// may, a line measured clean (LaidOutSpanLine::may_hold_controls) is spared too.
enum class TextControls : bool { None, Possible };

// The escape sequences of the styles a text is written in, encoded once per text
// instead of once per piece: a style's opening and closing depend on the style
// alone, and a document writes a handful of styles over and over.
//
// Each sequence is kept in a fixed-size array as well, so that it can be put with
// one copy of a constant size, which compiles to a few register moves instead of a
// call, and then counted by its true length. The array is as long as the longest
// sequence of its kind in the program's style set: 48 bytes for an opening (colours
// and attributes) and for a whole piece, 16 for a closing, which is at most two
// resets. A longer one is put from its string.
template <std::size_t Padded>
class PaddedSequence {
 public:
  static constexpr std::size_t PADDED = Padded;

  explicit PaddedSequence(std::string bytes) : bytes_(std::move(bytes)) {
    fits_ = bytes_.size() <= PADDED;
    if (fits_) {
      std::memcpy(padded_.data(), bytes_.data(), bytes_.size());
      size_ = static_cast<std::uint8_t>(bytes_.size());
    }
  }

  [[nodiscard]] std::string_view view() const { return bytes_; }
  [[nodiscard]] bool fits() const { return fits_; }
  [[nodiscard]] const char* padded() const { return padded_.data(); }
  // The length of a sequence that fits, kept beside its padded copy.
  [[nodiscard]] std::size_t padded_size() const { return size_; }

 private:
  std::array<char, PADDED> padded_{};
  std::uint8_t size_ = 0;
  bool fits_ = false;
  std::string bytes_;
};

using Sequence = PaddedSequence<48>;
using ClosingSequence = PaddedSequence<16>;
// A table's vertical border, whole: a colour, the glyph and its reset, which is
// longer than 16 bytes and so always takes both of write_padded's copies.
using BorderSequence = PaddedSequence<32>;

// A sequence that fits the first 16 bytes of its padded copy, loaded once for many
// pieces in a row that share it, as the tokens of a run do: each piece stores it
// from this copy, which stays in a register, instead of loading it from the
// sequence again and looking at its length.
class HeldSequence {
 public:
  static constexpr std::size_t SIZE = 16;

  // Whether `sequence` can be held.
  template <std::size_t Padded>
  [[nodiscard]] static bool holds(const PaddedSequence<Padded>& sequence) {
    return sequence.fits() && sequence.padded_size() <= SIZE;
  }

  template <std::size_t Padded>
  explicit HeldSequence(const PaddedSequence<Padded>& sequence) : size_(sequence.padded_size()) {
    static_assert(Padded >= SIZE);
    std::memcpy(bytes_.data(), sequence.padded(), SIZE);
  }

  // Writes the sequence at `to`, which must have SIZE bytes of room. Gives its end.
  char* write(char* to) const {
    std::memcpy(to, bytes_.data(), SIZE);
    return to + size_;
  }

 private:
  std::array<char, SIZE> bytes_;
  std::size_t size_;
};

// The output as the writer fills it: one fixed buffer, handed to the sink whenever
// it is full and by flush(). Many small pieces (a word and its sequences) gather in
// it; a piece larger than the whole buffer goes to the sink directly. Nothing is
// flushed on destruction: a sink may throw (a string out of memory), and a
// destructor must not.
class OutputBuffer {
 public:
  static constexpr std::size_t BUFFER_SIZE = 64 * 1024;

  OutputBuffer(ByteSink& sink, TextControls controls)
      : sink_(sink), buffer_(new char[BUFFER_SIZE]), controls_(controls) {}
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;
  ~OutputBuffer() = default;

  void put(std::string_view bytes) {
    // Most pieces are a word or two: copied inline, without a call.
    if (bytes.size() <= SHORT_COPY && BUFFER_SIZE - size_ >= SHORT_COPY) {
      copy_short(buffer_.get() + size_, bytes);
      size_ += bytes.size();
      return;
    }
    if (bytes.size() > BUFFER_SIZE - size_) {
      flush();
      if (bytes.size() >= BUFFER_SIZE) {
        sink_.write(bytes);
        return;
      }
    }
    std::memcpy(buffer_.get() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }

  template <std::size_t Padded>
  void put(const PaddedSequence<Padded>& sequence) {
    if (!sequence.fits() || BUFFER_SIZE - size_ < Padded) {
      put(sequence.view());
      return;
    }
    commit(write_padded(buffer_.get() + size_, sequence));
  }

  // Whether a byte more needs a flush first.
  [[nodiscard]] bool full() const { return size_ == BUFFER_SIZE; }

  void put(char c) {
    if (size_ == BUFFER_SIZE) [[unlikely]]
      make_room();
    buffer_[size_++] = c;
  }

  void put_repeated(char c, std::size_t count) {
    while (count > 0) {
      if (size_ == BUFFER_SIZE) flush();
      const std::size_t part = std::min(count, BUFFER_SIZE - size_);
      std::memset(buffer_.get() + size_, c, part);
      size_ += part;
      count -= part;
    }
  }

  // A short document text between two sequences that fit their padded copies, the
  // most common piece of all: one look at the room left, three fixed-size copies.
  // Gives false, having put nothing, for any other piece.
  bool put_short_piece(const Sequence& opening, std::string_view text, const ClosingSequence& closing) {
    if (text.size() > SHORT_COPY || !written_as_it_stands(text)) {
      return false;
    }
    return put_short(opening, text, closing);
  }

  // A fill of up to SHORT_COPY blanks between two sequences, the same way; the
  // blanks are one fixed-size copy of SHORT_COPY of them, of which `columns` stay.
  bool put_short_fill(const Sequence& opening, std::size_t columns, const ClosingSequence& closing) {
    if (columns > SHORT_COPY || !opening.fits() || !closing.fits()) return false;
    commit(write_short_fill(reserve(SHORT_PIECE_MOST), opening, columns, closing));
    return true;
  }

  // Puts a text of at most SHORT_COPY bytes, already fit to be written as it is,
  // between two sequences; false, having put nothing, when a sequence is too long
  // for its padded copy or the buffer lacks room for the widest such piece.
  bool put_short(const Sequence& opening, std::string_view text, const ClosingSequence& closing) {
    if (!opening.fits() || !closing.fits() || BUFFER_SIZE - size_ < SHORT_PIECE_MOST) return false;
    commit(write_short_piece(buffer_.get() + size_, opening, text, closing));
    return true;
  }

  // The most bytes write_short_piece writes, over-copies included.
  static constexpr std::size_t SHORT_COPY = 32;
  static constexpr std::size_t SHORT_PIECE_MOST = Sequence::PADDED + SHORT_COPY + ClosingSequence::PADDED;

  // Room for `bytes` more bytes at the end of the buffer, flushed first when it has
  // less: where to write them, through write_short_piece and the like, before
  // commit(). Null, with nothing flushed, when `bytes` is more than the whole buffer.
  // A line checks its room once this way instead of once a piece.
  char* reserve(std::size_t bytes) {
    if (BUFFER_SIZE - size_ < bytes) [[unlikely]] {
      if (bytes > BUFFER_SIZE) return nullptr;
      make_room();
    }
    return buffer_.get() + size_;
  }
  // The end of the room reserve() gives, however much was asked: a writer that
  // checks its room against it asks again only when it has less than it needs.
  [[nodiscard]] const char* room_end() const { return buffer_.get() + BUFFER_SIZE; }
  // Ends writing into reserved room: the buffer holds everything before `end`.
  void commit(const char* end) { size_ = static_cast<std::size_t>(end - buffer_.get()); }

  // Writes a text of at most SHORT_COPY bytes, already fit to be written as it is,
  // between two sequences that fit their padded copies, at `to`, which must have
  // SHORT_PIECE_MOST bytes of room: two padded copies and the text's short copy.
  // Gives the end of the piece.
  static char* write_short_piece(char* to, const Sequence& opening, std::string_view text,
                                 const ClosingSequence& closing) {
    to = write_padded(to, opening);
    return write_padded(write_short_text(to, text), closing);
  }

  // Writes a fill of up to SHORT_COPY blanks between two sequences that fit their
  // padded copies at `to`, which must have SHORT_PIECE_MOST bytes of room. The
  // blanks are one fixed-size copy of SHORT_COPY of them, of which `columns` stay.
  // Gives the end of the piece.
  static char* write_short_fill(char* to, const Sequence& opening, std::size_t columns,
                                const ClosingSequence& closing) {
    static constexpr char BLANKS[SHORT_COPY + 1] = "                                ";
    to = write_padded(to, opening);
    std::memcpy(to, BLANKS, SHORT_COPY);
    return write_padded(to + columns, closing);
  }

  // Writes a text of at most SHORT_COPY bytes, already fit to be written as it is,
  // at `to`, which must have SHORT_COPY bytes of room. Gives its end.
  static char* write_short_text(char* to, std::string_view text) {
    copy_short(to, text);
    return to + text.size();
  }

  // The most bytes write_medium_text writes, and write_medium_piece.
  static constexpr std::size_t MEDIUM_COPY = 2 * SHORT_COPY;
  static constexpr std::size_t MEDIUM_PIECE_MOST = Sequence::PADDED + MEDIUM_COPY + ClosingSequence::PADDED;

  // write_short_piece for a text of at most MEDIUM_COPY bytes, at `to`, which must
  // have MEDIUM_PIECE_MOST bytes of room.
  static char* write_medium_piece(char* to, const Sequence& opening, std::string_view text,
                                  const ClosingSequence& closing) {
    to = write_padded(to, opening);
    return write_padded(write_medium_text(to, text), closing);
  }

  // Writes a text of at most MEDIUM_COPY bytes, already fit to be written as it
  // is, at `to`, which must have MEDIUM_COPY bytes of room: a short one as
  // write_short_text does, a longer one as two copies of SHORT_COPY bytes that
  // overlap in the middle, so that nothing past the text is read. Gives its end.
  static char* write_medium_text(char* to, std::string_view text) {
    copy_up_to<MEDIUM_COPY>(to, text);
    return to + text.size();
  }

  // Writes a sequence that fits its padded copy at `to`, which must have
  // `Padded` bytes of room, as one copy of that size. Gives its end.
  template <std::size_t Padded>
  static char* write_padded(char* to, const PaddedSequence<Padded>& sequence) {
    // Most sequences are one colour, 16 bytes at most: their copy stops there.
    constexpr std::size_t FIRST = std::min<std::size_t>(Padded, 16);
    std::memcpy(to, sequence.padded(), FIRST);
    if constexpr (Padded > FIRST) {
      if (sequence.padded_size() > FIRST) std::memcpy(to + FIRST, sequence.padded() + FIRST, Padded - FIRST);
    }
    return to + sequence.padded_size();
  }

  // Writes a sequence that fits its padded copy at `to`, which must have `Padded`
  // bytes of room, as one copy of that size, whatever its length: for a sequence
  // that write_padded would copy in two parts. Gives its end.
  template <std::size_t Padded>
  static char* write_whole(char* to, const PaddedSequence<Padded>& sequence) {
    std::memcpy(to, sequence.padded(), Padded);
    return to + sequence.padded_size();
  }

  // Whether the document may hold controls at all.
  [[nodiscard]] TextControls controls() const { return controls_; }

  // Whether `text` goes out as it is: always in a document without controls, else
  // when the quick look finds none in it.
  bool written_as_it_stands(std::string_view text) const {
    return controls_ == TextControls::None || !may_hold_terminal_controls(text);
  }

  // Document text, without the characters that could control a terminal.
  void put_text(std::string_view text) {
    if (written_as_it_stands(text)) {
      put(text);
      return;
    }
    for_each_written_part(text, [&](std::string_view part) { put(part); });
  }

  void flush() {
    if (size_ == 0) return;
    sink_.write({buffer_.get(), size_});
    size_ = 0;
  }

 private:
  // A flush on the way to putting more, which is rare: kept out of the hot code.
  [[gnu::noinline, gnu::cold]] void make_room() { flush(); }

  // Copies up to SHORT_COPY bytes as two fixed-size copies that overlap in the
  // middle, which compile to a few register moves; nothing past `bytes` is read.
  // The shortest texts are looked for first: a blank between words is one byte,
  // the most common text of all, and is copied as one.
  static void copy_short(char* to, std::string_view bytes) { copy_up_to<SHORT_COPY>(to, bytes); }

  // copy_short for up to `Most` bytes, SHORT_COPY or MEDIUM_COPY: only a text
  // longer than SHORT_COPY looks at the larger size.
  template <std::size_t Most>
  static void copy_up_to(char* to, std::string_view bytes) {
    static_assert(Most == SHORT_COPY || Most == MEDIUM_COPY);
    const char* from = bytes.data();
    const std::size_t n = bytes.size();
    if (n < 4) {
      if (n == 1) {
        to[0] = from[0];
      } else if (n != 0) {
        std::memcpy(to, from, 2);
        std::memcpy(to + n - 2, from + n - 2, 2);
      }
    } else if (n <= 8) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n <= 16) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (Most == SHORT_COPY || n <= SHORT_COPY) {
      std::memcpy(to, from, 16);
      std::memcpy(to + n - 16, from + n - 16, 16);
    } else {
      std::memcpy(to, from, SHORT_COPY);
      std::memcpy(to + n - SHORT_COPY, from + n - SHORT_COPY, SHORT_COPY);
    }
  }

  ByteSink& sink_;
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  TextControls controls_;
};

}  // namespace velmark
