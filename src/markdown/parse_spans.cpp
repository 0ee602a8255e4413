// The inline parser.
//
// One left-to-right pass over the bytes of a line. All markers are ASCII, so a
// byte-wise walk never cuts a multibyte character: every cut lies next to a marker
// byte. Three one-character look-behind flags resolve "*" against "**", "~" against
// "~~" and the backslash escape without ever looking back into the text.
//
// `pos` marks where the pending text begins; emit(e, n) closes the pending text at
// e (dropping it when empty) and moves `pos` past n swallowed marker bytes.

#include <cstring>

#include "markdown/parse.h"
#include "text/byte_blocks.h"

namespace velmark {
namespace {

// The position of the next byte at or after `pos` that may change the parser's
// state outside inline code, or line.size(). Every other byte is skipped in bulk.
// Outside a table cell a "|" matters only right after a marker, where bytes are
// read one at a time, so the skip passes it.
template <bool StopAtPipe>
std::size_t next_special_byte(std::string_view line, std::size_t pos) {
  if constexpr (StopAtPipe) {
    return bytes::find_first_of<'*', '~', '`', '\\', '|'>(line, pos);
  } else {
    return bytes::find_first_of<'*', '~', '`', '\\'>(line, pos);
  }
}

constexpr bool is_escapable(char c) { return c == '*' || c == '`' || c == '|' || c == '~'; }

class SpanCutter {
 public:
  SpanCutter(LineScanner& scanner, std::vector<Span>& spans) : scanner_(scanner), spans_(spans) {}

  void emit(std::size_t end, std::size_t swallowed) {
    if (end > scanner_.pos) {
      // `end` never passes the line's end, so the view needs no checked substr.
      spans_.push_back(Span{std::string_view(scanner_.line.data() + scanner_.pos, end - scanner_.pos),
                            scanner_.bold, scanner_.italic, scanner_.code, scanner_.strikeout});
    }
    scanner_.pos = end + swallowed;
  }

 private:
  LineScanner& scanner_;
  std::vector<Span>& spans_;
};

// parse_spans, made once for each way of reading a "|".
template <bool StopAtPipe>
void cut_spans(LineScanner& s, std::vector<Span>& spans) {
  const std::string_view line = s.line;
  const std::size_t size = line.size();
  if (s.pos > size) s.pos = size;

  SpanCutter cut(s, spans);
  // What the last bytes read leave pending: a backslash, and a "*" or a "~" (never
  // both). Held as the bits of one word, so that nothing pending is one test.
  enum Pending : unsigned { BACKSLASH = 1, STAR = 2, TILDE = 4 };
  unsigned pending = 0;

  for (std::size_t i = s.pos; i < size; ++i) {
    if (pending == 0) {
      // Nothing pending: jump to the next byte that can matter.
      if (s.code) {
        const void* tick = std::memchr(line.data() + i, '`', size - i);
        if (tick == nullptr) break;
        i = static_cast<std::size_t>(static_cast<const char*>(tick) - line.data());
      } else {
        i = next_special_byte<StopAtPipe>(line, i);
        if (i == size) break;
        if (line[i] == '*' && i + 1 < size && line[i + 1] == '*') {
          // "**", the most common marker of all, taken where the skip finds it,
          // before anything pending or the other markers are looked at.
          cut.emit(i, 2);
          s.bold = !s.bold;
          ++i;
          continue;
        }
      }
    }
    const char c = line[i];

    if (s.code) {
      if (c == '`') {
        cut.emit(i, 1);
        s.code = false;
      }
      pending &= ~unsigned{BACKSLASH | STAR};
      continue;
    }

    if ((pending & BACKSLASH) != 0) {
      pending &= ~unsigned{BACKSLASH};
      if (c == '\\') {
        // The first backslash stays in the text, the second is dropped.
        cut.emit(i, 1);
        continue;
      }
      if (is_escapable(c)) {
        // Drop the backslash; c starts the pending text as a plain character.
        cut.emit(i - 1, 1);
        continue;
      }
      // Any other character: the backslash is text, and c is read normally below.
    } else if (c == '\\') {
      pending |= BACKSLASH;  // a pending star or tilde stays pending
      continue;
    }

    if ((pending & STAR) != 0) {
      pending &= ~unsigned{STAR};
      switch (c) {
        case '*':
          cut.emit(i - 1, 2);
          s.bold = !s.bold;
          break;
        case '~':
          // The "~" may open a "~~".
          cut.emit(i - 1, 2);
          s.italic = !s.italic;
          pending |= TILDE;
          break;
        case '`':
          cut.emit(i - 1, 2);
          s.italic = !s.italic;
          s.code = true;
          break;
        case '|':
          if constexpr (StopAtPipe) {
            // The star is dropped without toggling italic.
            cut.emit(i - 1, 1);
            return;
          }
          [[fallthrough]];
        default:
          cut.emit(i - 1, 1);
          s.italic = !s.italic;
          break;
      }
      continue;
    }

    if ((pending & TILDE) != 0) {
      pending &= ~unsigned{TILDE};
      switch (c) {
        case '*':
          pending |= STAR;  // the lone tilde stays in the text
          break;
        case '|':
          if constexpr (StopAtPipe) {
            cut.emit(i - 1, 1);
            return;
          }
          break;
        case '~':
          cut.emit(i - 1, 2);
          s.strikeout = !s.strikeout;
          break;
        default:
          break;  // a lone "~" is text
      }
      continue;
    }

    switch (c) {
      case '*':
        // A lone "*": a "**" was taken where the skip found it.
        pending |= STAR;
        break;
      case '~':
        pending |= TILDE;
        break;
      case '`':
        cut.emit(i, 1);
        s.code = true;
        break;
      case '|':
        if constexpr (StopAtPipe) {
          cut.emit(i, 0);
          return;
        }
        break;
      default:
        break;
    }
  }

  // A last "*" that closes italic, or a last "~" while strike-through is on, is a
  // marker and is swallowed; otherwise it is text.
  std::size_t end = size;
  if (((pending & STAR) != 0 && s.italic) || ((pending & TILDE) != 0 && s.strikeout)) --end;
  cut.emit(end, 0);
}

}  // namespace

void parse_spans(LineScanner& scanner, bool stop_at_pipe, std::vector<Span>& spans) {
  if (stop_at_pipe) {
    cut_spans<true>(scanner, spans);
  } else {
    cut_spans<false>(scanner, spans);
  }
}

std::vector<Span> parse_spans(LineScanner& scanner, bool stop_at_pipe) {
  std::vector<Span> spans;
  parse_spans(scanner, stop_at_pipe, spans);
  return spans;
}

}  // namespace velmark
