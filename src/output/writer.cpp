#include "output/writer.h"

#include <array>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <variant>

#include "output/terminal_controls.h"

namespace velmark {

namespace {

constexpr std::string_view ELLIPSIS = "\u2026";  // …

// Box-drawing glyphs of table borders and rules.
constexpr std::string_view VERTICAL = "\u2502";  // │
constexpr char32_t RULE_RUN = U'\u2500';         // ─

struct RuleGlyphs {
  std::string_view left;
  std::string_view between;
  std::string_view right;
};

constexpr RuleGlyphs rule_glyphs(RulePosition position) {
  switch (position) {
    case RulePosition::Top:
      return {"\u250C", "\u252C", "\u2510"};  // ┌ ┬ ┐
    case RulePosition::Middle:
      return {"\u251C", "\u253C", "\u2524"};  // ├ ┼ ┤
    case RulePosition::Bottom:
      break;
  }
  return {"\u2514", "\u2534", "\u2518"};  // └ ┴ ┘
}


void write_glyph(std::string& out, const StyledGlyph& glyph) {
  write_styled_piece(out, repeat_glyph(glyph, 1));
}

// Columns to add before a line `used_width` wide so that it sits in `render_width`
// columns as `alignment` asks. Nothing is ever added on the right.
std::size_t outer_left_fill(std::size_t render_width, std::size_t used_width, ColumnAlignment alignment) {
  if (render_width <= used_width) return 0;
  const std::size_t free = render_width - used_width;
  switch (alignment) {
    case ColumnAlignment::Center:
      return free / 2;
    case ColumnAlignment::Right:
      return free;
    case ColumnAlignment::Unspecified:
    case ColumnAlignment::Left:
      break;
  }
  return 0;
}

// The blank columns written around a span line's text.
struct Fills {
  std::size_t outer_left = 0;
  std::size_t inner_left = 0;
  std::size_t inner_right = 0;
};

Fills span_line_fills(const LineStyle& style, const LaidOutSpanLine& span_line,
                      std::optional<std::size_t> render_width) {
  Fills fills;
  std::size_t used_width = span_line.visible_width;
  if (span_line.justification) {
    const Justification& justification = *span_line.justification;
    used_width = justification.width;
    const std::size_t free =
        justification.width > span_line.visible_width ? justification.width - span_line.visible_width : 0;
    switch (justification.alignment) {
      case ColumnAlignment::Center:
        fills.inner_left = free / 2;
        fills.inner_right = free - fills.inner_left;
        break;
      case ColumnAlignment::Right:
        fills.inner_left = free;
        break;
      case ColumnAlignment::Unspecified:
      case ColumnAlignment::Left:
        fills.inner_right = free;
        break;
    }
  }
  if (render_width) fills.outer_left = outer_left_fill(*render_width, used_width, style.alignment);
  return fills;
}

std::size_t added_span_line_columns(const StyleSet& style_set, const LaidOutSpanLine& span_line,
                                    std::optional<std::size_t> render_width) {
  const Fills fills = span_line_fills(line_style(style_set, span_line.kind), span_line, render_width);
  return fills.outer_left + fills.inner_left + fills.inner_right + prefix_width(span_line.kind);
}

std::size_t table_row_width(const LaidOutTableRow& row) {
  std::size_t used_width = row.cells.size() + 1;
  for (const LaidOutSpanLine& cell : row.cells) {
    used_width += cell.justification ? cell.justification->width : cell.visible_width;
  }
  return used_width;
}

std::size_t table_rule_width(const LaidOutTableRule& rule) {
  std::size_t used_width = rule.widths.size() + 1;
  for (std::size_t width : rule.widths) used_width += width;
  return used_width;
}

// The escape sequences of the styles a text is written in, encoded once per text
// instead of once per piece: a style's opening and closing depend on the style
// alone, and a document writes a handful of styles over and over.
//
// Each is also kept padded out to a fixed size, so that a piece can copy it with one
// fixed-size copy (a few vector moves) and then advance by its true length. Nearly
// every style fits; the longest openings (two RGB colours and many attributes) do
// not, and are written from the strings.
struct Sequences {
  static constexpr std::size_t PADDED_OPENING = 64;
  static constexpr std::size_t PADDED_CLOSING = 16;

  std::string opening;
  std::string closing;
  std::array<char, PADDED_OPENING> padded_opening{};
  std::array<char, PADDED_CLOSING> padded_closing{};
  bool padded = false;  // both fit their padded copies
};

Sequences encode(const TextStyle& style) {
  Sequences sequences;
  write_style_opening(sequences.opening, style);
  write_style_closing(sequences.closing, style);
  sequences.padded = sequences.opening.size() <= Sequences::PADDED_OPENING &&
                     sequences.closing.size() <= Sequences::PADDED_CLOSING;
  if (sequences.padded) {
    std::memcpy(sequences.padded_opening.data(), sequences.opening.data(), sequences.opening.size());
    std::memcpy(sequences.padded_closing.data(), sequences.closing.data(), sequences.closing.size());
  }
  return sequences;
}

std::string encode_piece(const StyledGlyph& glyph) {
  std::string bytes;
  write_styled_piece(bytes, repeat_glyph(glyph, 1));
  return bytes;
}

// The span flags as an index: italic, strikeout, bold and inline code.
constexpr std::size_t FLAG_COMBINATIONS = 16;

std::size_t flag_index(const Span& span) {
  return std::size_t{span.italic} | std::size_t{span.strikeout} << 1 | std::size_t{span.bold} << 2 |
         std::size_t{span.code} << 3;
}

class EncodedStyles {
 public:
  explicit EncodedStyles(const StyleSet& style_set)
      : style_set_(style_set),
        blank_(encode(style_set.paragraph.text_style)),
        border_(encode(style_set.table_border.text_style)),
        bullet_(encode_piece(style_set.bullet)),
        quote_mark_(encode_piece(style_set.quote_mark)),
        blank_piece_(blank_.opening + ' ' + blank_.closing) {}

  // The sequences of a span of `line` (one of the style set's line styles).
  // `index` is line_index(line), found once per line.
  [[gnu::always_inline]] const Sequences& span(std::size_t index, const LineStyle& line, const Span& span) {
    if (span.text == ELLIPSIS) return ellipsis();
    const std::optional<Sequences>& entry = spans_[index * FLAG_COMBINATIONS + flag_index(span)];
    if (entry) return *entry;
    return encode_span(index, line, span);
  }

  // The first use of a style and flags, and the ellipsis: out of the inlined path.
  [[gnu::noinline]] const Sequences& encode_span(std::size_t index, const LineStyle& line, const Span& span) {
    std::optional<Sequences>& entry = spans_[index * FLAG_COMBINATIONS + flag_index(span)];
    entry = encode(span_style(style_set_, line, span));
    return *entry;
  }

  [[gnu::noinline]] const Sequences& ellipsis() {
    if (!ellipsis_) ellipsis_ = encode(style_set_.ellipsis);
    return *ellipsis_;
  }

  // The sequences of a line style's own text style, for its fills.
  const Sequences& line(const LineStyle& line) {
    std::optional<Sequences>& entry = lines_[line_index(line)];
    if (!entry) entry = encode(line.text_style);
    return *entry;
  }

  const Sequences& blank() const { return blank_; }
  const Sequences& border() const { return border_; }
  std::string_view bullet() const { return bullet_; }
  std::string_view quote_mark() const { return quote_mark_; }
  std::string_view blank_piece() const { return blank_piece_; }

  // Paragraph 0, code block 1, header levels 2 to 9, the table border 10.
  std::size_t line_index(const LineStyle& line) const {
    if (&line == &style_set_.code_block) return 1;
    if (&line == &style_set_.table_border) return LINE_STYLES - 1;
    const LineStyle* first_header = &style_set_.headers[1];
    if (&line >= first_header && &line < first_header + HeaderStyles::LEVELS) {
      return 2 + static_cast<std::size_t>(&line - first_header);
    }
    return 0;  // the paragraph style, which list items and quotes share
  }

 private:
  static constexpr std::size_t LINE_STYLES = HeaderStyles::LEVELS + 3;

  const StyleSet& style_set_;
  Sequences blank_;
  Sequences border_;
  std::string bullet_;
  std::string quote_mark_;
  std::string blank_piece_;
  std::optional<Sequences> ellipsis_;
  std::array<std::optional<Sequences>, LINE_STYLES * FLAG_COMBINATIONS> spans_;
  std::array<std::optional<Sequences>, LINE_STYLES> lines_;
};

// The output as the writer fills it. A text is written in many small pieces (a
// word and its sequences, say); they gather in a buffer on the stack, copied
// without a call each, and go to the string in blocks.
class Output {
 public:
  explicit Output(std::string& out) : out_(out) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() { flush(); }

  [[gnu::always_inline]] void put(std::string_view bytes) {
    if (bytes.size() > BUFFER_SIZE - size_) {
      flush();
      if (bytes.size() > BUFFER_SIZE) {
        out_ += bytes;
        return;
      }
    }
    copy_bytes(buffer_.data() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
  }

  // Puts document text that holds no terminal controls (see may_hold_terminal_controls)
  // and gives true; gives false, having put nothing, for text that may hold some.
  // Short text is checked in the words it is copied by.
  [[gnu::always_inline]] bool put_plain_text(std::string_view text) {
    const std::size_t n = text.size();
    if (n < 4 || n > 16 || n > BUFFER_SIZE - size_) {
      if (may_hold_terminal_controls(text)) return false;
      put(text);
      return true;
    }
    char* to = buffer_.data() + size_;
    if (n >= 8) {
      std::uint64_t head, tail;
      std::memcpy(&head, text.data(), 8);
      std::memcpy(&tail, text.data() + n - 8, 8);
      if (holds_control_byte(head) || holds_control_byte(tail)) return false;
      std::memcpy(to, &head, 8);
      std::memcpy(to + n - 8, &tail, 8);
    } else {
      std::uint32_t head, tail;
      std::memcpy(&head, text.data(), 4);
      std::memcpy(&tail, text.data() + n - 4, 4);
      if (holds_control_byte(std::uint64_t{head} | std::uint64_t{tail} << 32)) return false;
      std::memcpy(to, &head, 4);
      std::memcpy(to + n - 4, &tail, 4);
    }
    size_ += n;
    return true;
  }

  // Puts a piece of short document text (1 to 16 bytes, no terminal controls) between
  // the padded sequences of its style, and gives true; gives false, having put
  // nothing, when the piece does not qualify. This is the common piece (a word or a
  // blank of a wrapped line), and it costs one room check and fixed-size copies.
  [[gnu::always_inline]] bool put_short_piece(const Sequences& sequences, std::string_view text) {
    const std::size_t n = text.size();
    if (!sequences.padded || n - 1 >= SHORT_TEXT || size_ > BUFFER_SIZE - PIECE_ROOM) return false;
    char* to = buffer_.data() + size_;
    const char* from = text.data();
    char* const text_at = to + sequences.opening.size();
    if (n >= 8) {
      std::uint64_t head, tail;
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + n - 8, 8);
      if (holds_control_byte(head) || holds_control_byte(tail)) return false;
      std::memcpy(to, sequences.padded_opening.data(), Sequences::PADDED_OPENING);
      std::memcpy(text_at, &head, 8);
      std::memcpy(text_at + n - 8, &tail, 8);
    } else if (n >= 4) {
      std::uint32_t head, tail;
      std::memcpy(&head, from, 4);
      std::memcpy(&tail, from + n - 4, 4);
      if (holds_control_byte(std::uint64_t{head} | std::uint64_t{tail} << 32)) return false;
      std::memcpy(to, sequences.padded_opening.data(), Sequences::PADDED_OPENING);
      std::memcpy(text_at, &head, 4);
      std::memcpy(text_at + n - 4, &tail, 4);
    } else {
      // One to three bytes: the first, middle and last cover them.
      const char first = from[0];
      const char middle = from[n / 2];
      const char last = from[n - 1];
      if (is_control_byte(first) || is_control_byte(middle) || is_control_byte(last)) return false;
      std::memcpy(to, sequences.padded_opening.data(), Sequences::PADDED_OPENING);
      text_at[0] = first;
      text_at[n / 2] = middle;
      text_at[n - 1] = last;
    }
    std::memcpy(text_at + n, sequences.padded_closing.data(), Sequences::PADDED_CLOSING);
    size_ += sequences.opening.size() + n + sequences.closing.size();
    return true;
  }

  void put(char c) {
    if (size_ == BUFFER_SIZE) flush();
    buffer_[size_++] = c;
  }

  void put_repeated(char c, std::size_t count) {
    if (count > BUFFER_SIZE - size_) {
      flush();
      out_.append(count, c);
      return;
    }
    std::memset(buffer_.data() + size_, c, count);
    size_ += count;
  }

  // The string with everything put so far, for writing into it directly.
  std::string& flushed() {
    flush();
    return out_;
  }

 private:
  static constexpr std::size_t BUFFER_SIZE = 8192;
  static constexpr std::size_t SHORT_TEXT = 16;
  // The bytes put_short_piece may store: both padded sequences and the text between.
  static constexpr std::size_t PIECE_ROOM = Sequences::PADDED_OPENING + SHORT_TEXT + Sequences::PADDED_CLOSING;

  static bool is_control_byte(char c) { return may_begin_terminal_control(static_cast<unsigned char>(c)); }
  static bool holds_control_byte(std::uint64_t word) { return word_may_hold_terminal_controls(word); }

  // memcpy of a short run, inlined: two overlapping loads and stores cover it.
  static void copy_bytes(char* to, const char* from, std::size_t n) {
    if (n >= 8 && n <= 16) {
      std::uint64_t head, tail;
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + n - 8, 8);
      std::memcpy(to, &head, 8);
      std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
      std::uint32_t head, tail;
      std::memcpy(&head, from, 4);
      std::memcpy(&tail, from + n - 4, 4);
      std::memcpy(to, &head, 4);
      std::memcpy(to + n - 4, &tail, 4);
    } else if (n > 0 && n < 4) {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    } else if (n > 16) {
      std::memcpy(to, from, n);
    }
  }

  void flush() {
    out_.append(buffer_.data(), size_);
    size_ = 0;
  }

  std::string& out_;
  std::array<char, BUFFER_SIZE> buffer_;
  std::size_t size_ = 0;
};

// A piece of document text: the same bytes write_styled_piece gives.
[[gnu::noinline]] void put_long_text_piece(Output& out, const Sequences& sequences, std::string_view text) {
  out.put(sequences.opening);
  if (!out.put_plain_text(text)) append_without_terminal_controls(out.flushed(), text);
  out.put(sequences.closing);
}

[[gnu::always_inline]] inline void put_text_piece(Output& out, const Sequences& sequences, std::string_view text) {
  if (!out.put_short_piece(sequences, text)) put_long_text_piece(out, sequences, text);
}

void put_fill(Output& out, const Sequences& sequences, std::size_t columns) {
  out.put(sequences.opening);
  out.put_repeated(' ', columns);
  out.put(sequences.closing);
}

void write_table_outer_fill(const StyleSet& style_set, EncodedStyles& styles, Output& out,
                            std::size_t render_width, std::size_t used_width) {
  const std::size_t fill = outer_left_fill(render_width, used_width, style_set.table_border.alignment);
  if (fill != 0) put_fill(out, styles.blank(), fill);
}

void write_prefix(EncodedStyles& styles, Output& out, LineKind kind) {
  if (kind.tag == LineKind::ListItem) {
    for (std::size_t i = 0; i < kind.depth(); ++i) out.put(styles.blank_piece());
    out.put(styles.bullet());
    out.put(styles.blank_piece());
  } else if (kind.tag == LineKind::Quote) {
    out.put(styles.quote_mark());
    out.put(styles.blank_piece());
  }
}

void write_span(const StyleSet& style_set, EncodedStyles& styles, Output& out, std::size_t style_index,
                const LineStyle& style, const Span& span) {
  if (!style_set.glyph_replacements.empty()) {
    const auto replacement = style_set.glyph_replacements.find(span);
    if (replacement != style_set.glyph_replacements.end()) {
      write_glyph(out.flushed(), replacement->second);
      return;
    }
  }
  put_text_piece(out, styles.span(style_index, style, span), span.text);
}

void write_span_line(const StyleSet& style_set, EncodedStyles& styles, Output& out,
                     const LaidOutSpanLine& span_line, std::optional<std::size_t> render_width);

void write_table_row(const StyleSet& style_set, EncodedStyles& styles, Output& out,
                     const LaidOutTableRow& row, std::size_t render_width) {
  write_table_outer_fill(style_set, styles, out, render_width, table_row_width(row));
  for (const LaidOutSpanLine& cell : row.cells) {
    put_text_piece(out, styles.border(), VERTICAL);
    write_span_line(style_set, styles, out, cell, std::nullopt);
  }
  put_text_piece(out, styles.border(), VERTICAL);
}

void write_table_rule(const StyleSet& style_set, EncodedStyles& styles, Output& output,
                      const LaidOutTableRule& rule, std::size_t render_width) {
  write_table_outer_fill(style_set, styles, output, render_width, table_rule_width(rule));
  std::string& out = output.flushed();
  const TextStyle& border = style_set.table_border.text_style;
  const RuleGlyphs glyphs = rule_glyphs(rule.position);
  write_styled_piece(out, StyledPiece{glyphs.left, border});
  for (std::size_t column = 0; column < rule.widths.size(); ++column) {
    if (column != 0) write_styled_piece(out, StyledPiece{glyphs.between, border});
    const std::size_t width = rule.widths[column];
    if (width != 0) write_styled_piece(out, RepeatedPiece{encode_utf8(RULE_RUN), width, border});
  }
  write_styled_piece(out, StyledPiece{glyphs.right, border});
}

// A close upper estimate of the bytes a text is written in, so that the output is
// reserved once. A piece costs 15 to 36 bytes of sequences; fills are one byte a
// column and rule glyphs three.
constexpr std::size_t PIECE_BYTES = 24;
constexpr std::size_t GLYPH_BYTES = 3;

std::size_t span_line_estimate(const LaidOutSpanLine& line) {
  // prefix_width is also the number of prefix pieces: indentation, bullet, blank.
  std::size_t size = (line.spans.size() + prefix_width(line.kind) + 1) * PIECE_BYTES + 1;
  for (const Span& span : line.spans) size += span.text.size();
  if (line.justification) size += line.justification->width;
  return size;
}

std::size_t estimate_output_size(const LaidOutText& text) {
  std::size_t size = 0;
  for (const LaidOutLine& line : text.lines) {
    if (const auto* span_line = std::get_if<LaidOutSpanLine>(&line.value)) {
      size += span_line_estimate(*span_line);
    } else if (const auto* row = std::get_if<LaidOutTableRow>(&line.value)) {
      size += PIECE_BYTES + 1;
      for (const LaidOutSpanLine& cell : row->cells) size += span_line_estimate(cell) + PIECE_BYTES;
    } else if (const auto* rule = std::get_if<LaidOutTableRule>(&line.value)) {
      size += (rule->widths.size() * 2 + 2) * PIECE_BYTES + 1;
      for (std::size_t width : rule->widths) size += width * GLYPH_BYTES;
    } else {
      size += PIECE_BYTES + text.render_width * GLYPH_BYTES + 1;
    }
  }
  return size;
}

}  // namespace

const LineStyle& line_style(const StyleSet& style_set, LineKind kind) {
  switch (kind.tag) {
    case LineKind::Header:
      if (kind.level >= 1 && kind.level <= HeaderStyles::LEVELS) return style_set.headers[kind.level];
      return style_set.paragraph;
    case LineKind::Code:
      return style_set.code_block;
    case LineKind::Paragraph:
    case LineKind::ListItem:
    case LineKind::Quote:
      break;
  }
  return style_set.paragraph;
}

TextStyle span_style(const StyleSet& style_set, const LineStyle& line_style, const Span& span) {
  if (span.text == ELLIPSIS) return style_set.ellipsis;
  TextStyle style = line_style.text_style;
  if (span.italic) style = overlay(style, style_set.italic);
  if (span.strikeout) style = overlay(style, style_set.strikeout);
  if (span.bold) style = overlay(style, style_set.bold);
  if (span.code) style = overlay(style, style_set.inline_code);
  return style;
}

RepeatedPiece repeat_glyph(const StyledGlyph& styled_glyph, std::size_t n) {
  return {encode_utf8(styled_glyph.glyph), n, styled_glyph.style};
}

namespace {

void write_span_line(const StyleSet& style_set, EncodedStyles& styles, Output& out,
                     const LaidOutSpanLine& span_line, std::optional<std::size_t> render_width) {
  const LineStyle& style = line_style(style_set, span_line.kind);
  const auto [outer_left, inner_left, inner_right] = span_line_fills(style, span_line, render_width);
  if (outer_left != 0) put_fill(out, styles.blank(), outer_left);
  if (inner_left != 0) put_fill(out, styles.line(style), inner_left);
  write_prefix(styles, out, span_line.kind);
  const std::size_t style_index = styles.line_index(style);
  for (const Span& span : span_line.spans) write_span(style_set, styles, out, style_index, style, span);
  if (inner_right != 0) put_fill(out, styles.line(style), inner_right);
}

void write_laid_out_line(const StyleSet& style_set, EncodedStyles& styles, Output& out,
                         const LaidOutLine& line, std::size_t render_width) {
  std::visit(
      [&](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, LaidOutSpanLine>) {
          write_span_line(style_set, styles, out, value, render_width);
        } else if constexpr (std::is_same_v<T, LaidOutTableRow>) {
          write_table_row(style_set, styles, out, value, render_width);
        } else if constexpr (std::is_same_v<T, LaidOutTableRule>) {
          write_table_rule(style_set, styles, out, value, render_width);
        } else {
          write_styled_piece(out.flushed(), repeat_glyph(style_set.horizontal_rule, render_width));
        }
      },
      line.value);
}

}  // namespace

void write_span_line(const StyleSet& style_set, std::string& out, const LaidOutSpanLine& span_line,
                     std::optional<std::size_t> render_width) {
  EncodedStyles styles(style_set);
  Output output(out);
  write_span_line(style_set, styles, output, span_line, render_width);
}

void write_laid_out_line(const StyleSet& style_set, std::string& out, const LaidOutLine& line,
                         std::size_t render_width) {
  EncodedStyles styles(style_set);
  Output output(out);
  write_laid_out_line(style_set, styles, output, line, render_width);
}

std::size_t added_columns(const StyleSet& style_set, const LaidOutLine& line, std::size_t render_width) {
  if (const auto* span_line = std::get_if<LaidOutSpanLine>(&line.value)) {
    return added_span_line_columns(style_set, *span_line, render_width);
  }
  const ColumnAlignment table_alignment = style_set.table_border.alignment;
  if (const auto* row = std::get_if<LaidOutTableRow>(&line.value)) {
    const std::size_t width = table_row_width(*row);
    std::size_t added = outer_left_fill(render_width, width, table_alignment) + row->cells.size() + 1;
    for (const LaidOutSpanLine& cell : row->cells) added += added_span_line_columns(style_set, cell, std::nullopt);
    return added;
  }
  if (const auto* rule = std::get_if<LaidOutTableRule>(&line.value)) {
    const std::size_t width = table_rule_width(*rule);
    // A rule without columns still has both ends.
    return outer_left_fill(render_width, width, table_alignment) + width + (rule->widths.empty() ? 1 : 0);
  }
  return render_width;  // a horizontal rule
}

void write_laid_out_text(const LaidOutText& text, std::string& out) {
  assert(text.style_set != nullptr);
  out.reserve(out.size() + estimate_output_size(text));
  EncodedStyles styles(*text.style_set);
  Output output(out);
  for (const LaidOutLine& line : text.lines) {
    write_laid_out_line(*text.style_set, styles, output, line, text.render_width);
    output.put('\n');
  }
}

}  // namespace velmark
