#include "output/writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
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
// Each sequence is kept in a fixed-size array as well, so that it can be put with
// one copy of a constant size, which compiles to a few register moves instead of a
// call, and then counted by its true length. Every sequence of the program's style
// set fits; a longer one is put from its string.
class Sequence {
 public:
  static constexpr std::size_t PADDED = 48;

  explicit Sequence(std::string bytes) : bytes_(std::move(bytes)), fits_(bytes_.size() <= PADDED) {
    if (fits_) std::memcpy(padded_.data(), bytes_.data(), bytes_.size());
  }

  [[nodiscard]] std::string_view view() const { return bytes_; }
  [[nodiscard]] bool fits() const { return fits_; }
  [[nodiscard]] const char* padded() const { return padded_.data(); }

 private:
  std::string bytes_;
  std::array<char, PADDED> padded_{};
  bool fits_;
};

struct Sequences {
  Sequence opening;
  Sequence closing;
};

Sequences encode(const TextStyle& style) {
  std::string opening, closing;
  write_style_opening(opening, style);
  write_style_closing(closing, style);
  return {Sequence(std::move(opening)), Sequence(std::move(closing))};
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
        blank_piece_(std::string(blank_.opening.view()) + ' ' + std::string(blank_.closing.view())) {}

  // The sequences of a span of `line` (one of the style set's line styles).
  // `index` is line_index(line), found once per line.
  // Runs once per span: the look-up is small enough to inline, the encoding of a
  // style not met before and the ellipsis are kept out of the way.
  const Sequences& span(std::size_t index, const LineStyle& line, const Span& span) {
    std::optional<Sequences>& entry = spans_[index * FLAG_COMBINATIONS + flag_index(span)];
    if (!entry || (span.text.size() == ELLIPSIS.size() && span.text[0] == ELLIPSIS[0])) [[unlikely]] {
      return rare_span(entry, line, span);
    }
    return *entry;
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

  [[gnu::noinline]] const Sequences& rare_span(std::optional<Sequences>& entry, const LineStyle& line,
                                                const Span& span) {
    if (span.text == ELLIPSIS) {
      if (!ellipsis_) ellipsis_ = encode(style_set_.ellipsis);
      return *ellipsis_;
    }
    if (!entry) entry = encode(span_style(style_set_, line, span));
    return *entry;
  }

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

// The output as the writer fills it: one fixed buffer, handed to the sink whenever
// it is full and by flush(). Many small pieces (a word and its sequences) gather in
// it; a piece larger than the whole buffer goes to the sink directly. Nothing is
// flushed on destruction: a sink may throw (a string out of memory), and a
// destructor must not.
class Output {
 public:
  static constexpr std::size_t BUFFER_SIZE = 64 * 1024;

  Output(ByteSink& sink, TextControls controls)
      : sink_(sink), buffer_(new char[BUFFER_SIZE]), controls_(controls) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;
  ~Output() = default;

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

  void put(const Sequence& sequence) {
    if (!sequence.fits() || BUFFER_SIZE - size_ < Sequence::PADDED) {
      put(sequence.view());
      return;
    }
    std::memcpy(buffer_.get() + size_, sequence.padded(), Sequence::PADDED);
    size_ += sequence.view().size();
  }

  void put(char c) {
    if (size_ == BUFFER_SIZE) flush();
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
  bool put_short_piece(const Sequence& opening, std::string_view text, const Sequence& closing) {
    if (text.size() > SHORT_COPY || (controls_ == TextControls::Possible && may_hold_terminal_controls(text))) {
      return false;
    }
    return put_short(opening, text, closing);
  }

  // A fill of up to SHORT_COPY blanks between two sequences, the same way.
  bool put_short_fill(const Sequence& opening, std::size_t columns, const Sequence& closing) {
    static constexpr char BLANKS[SHORT_COPY + 1] = "                                ";
    return columns <= SHORT_COPY && put_short(opening, std::string_view(BLANKS, columns), closing);
  }

  // Puts a text of at most SHORT_COPY bytes, already fit to be written as it is,
  // between two sequences; false, having put nothing, when a sequence is too long
  // for its padded copy or the buffer lacks room for the widest such piece.
  bool put_short(const Sequence& opening, std::string_view text, const Sequence& closing) {
    constexpr std::size_t MOST = 2 * Sequence::PADDED + SHORT_COPY;
    if (!opening.fits() || !closing.fits() || BUFFER_SIZE - size_ < MOST) return false;
    char* to = buffer_.get() + size_;
    std::memcpy(to, opening.padded(), Sequence::PADDED);
    to += opening.view().size();
    copy_short(to, text);
    to += text.size();
    std::memcpy(to, closing.padded(), Sequence::PADDED);
    size_ = static_cast<std::size_t>(to - buffer_.get()) + closing.view().size();
    return true;
  }

  // Document text, without the characters that could control a terminal.
  void put_text(std::string_view text) {
    if (controls_ == TextControls::None || !may_hold_terminal_controls(text)) {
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
  static constexpr std::size_t SHORT_COPY = 32;

  // Copies up to SHORT_COPY bytes as two fixed-size copies that overlap in the
  // middle, which compile to a few register moves; nothing past `bytes` is read.
  static void copy_short(char* to, std::string_view bytes) {
    const char* from = bytes.data();
    const std::size_t n = bytes.size();
    if (n >= 16) {
      std::memcpy(to, from, 16);
      std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0) {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    }
  }

  ByteSink& sink_;
  std::unique_ptr<char[]> buffer_;
  std::size_t size_ = 0;
  TextControls controls_;
};

void put_text_piece(Output& out, const Sequences& sequences, std::string_view text) {
  if (out.put_short_piece(sequences.opening, text, sequences.closing)) return;
  out.put(sequences.opening);
  out.put_text(text);
  out.put(sequences.closing);
}

void put_fill(Output& out, const Sequences& sequences, std::size_t columns) {
  if (out.put_short_fill(sequences.opening, columns, sequences.closing)) return;
  out.put(sequences.opening);
  out.put_repeated(' ', columns);
  out.put(sequences.closing);
}

void put_glyphs(Output& out, const Sequences& sequences, std::string_view glyph, std::size_t count) {
  out.put(sequences.opening);
  for (std::size_t i = 0; i < count; ++i) out.put(glyph);
  out.put(sequences.closing);
}

// Writes laid-out lines into an Output with one style set.
class Writer {
 public:
  Writer(const StyleSet& style_set, ByteSink& sink, TextControls controls = TextControls::Possible)
      : style_set_(style_set),
        styles_(style_set),
        horizontal_rule_(encode(style_set.horizontal_rule.style)),
        horizontal_rule_glyph_(encode_utf8(style_set.horizontal_rule.glyph)),
        out_(sink, controls) {}

  void line(const LaidOutLine& line, std::size_t render_width) {
    std::visit(
        [&](const auto& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, LaidOutSpanLine>) {
            span_line(value, render_width);
          } else if constexpr (std::is_same_v<T, LaidOutTableRow>) {
            table_row(value, render_width);
          } else if constexpr (std::is_same_v<T, LaidOutTableRule>) {
            table_rule(value, render_width);
          } else {
            put_glyphs(out_, horizontal_rule_, horizontal_rule_glyph_.view(), render_width);
          }
        },
        line.value);
  }

  void span_line(const LaidOutSpanLine& span_line, std::optional<std::size_t> render_width) {
    const LineStyle& style = line_style(style_set_, span_line.kind);
    // A blank line, the most common line of all, writes nothing unless its style
    // would move it.
    if (span_line.spans.empty() && !span_line.justification && prefix_width(span_line.kind) == 0 &&
        (style.alignment == ColumnAlignment::Unspecified || style.alignment == ColumnAlignment::Left)) {
      return;
    }
    const auto [outer_left, inner_left, inner_right] = span_line_fills(style, span_line, render_width);
    if (outer_left != 0) put_fill(out_, styles_.blank(), outer_left);
    if (inner_left != 0) put_fill(out_, styles_.line(style), inner_left);
    prefix(span_line.kind);
    const std::size_t style_index = styles_.line_index(style);
    for (const Span& span : span_line.spans) this->span(style_index, style, span);
    if (inner_right != 0) put_fill(out_, styles_.line(style), inner_right);
  }

  void end_line() { out_.put('\n'); }
  void flush() { out_.flush(); }

 private:
  void prefix(LineKind kind) {
    if (kind.tag == LineKind::ListItem) {
      for (std::size_t i = 0; i < kind.depth(); ++i) out_.put(styles_.blank_piece());
      out_.put(styles_.bullet());
      out_.put(styles_.blank_piece());
    } else if (kind.tag == LineKind::Quote) {
      out_.put(styles_.quote_mark());
      out_.put(styles_.blank_piece());
    }
  }

  void span(std::size_t style_index, const LineStyle& style, const Span& span) {
    put_text_piece(out_, styles_.span(style_index, style, span), span.text);
  }

  void table_outer_fill(std::size_t render_width, std::size_t used_width) {
    const std::size_t fill = outer_left_fill(render_width, used_width, style_set_.table_border.alignment);
    if (fill != 0) put_fill(out_, styles_.blank(), fill);
  }

  void table_row(const LaidOutTableRow& row, std::size_t render_width) {
    table_outer_fill(render_width, table_row_width(row));
    for (const LaidOutSpanLine& cell : row.cells) {
      put_text_piece(out_, styles_.border(), VERTICAL);
      span_line(cell, std::nullopt);
    }
    put_text_piece(out_, styles_.border(), VERTICAL);
  }

  void table_rule(const LaidOutTableRule& rule, std::size_t render_width) {
    table_outer_fill(render_width, table_rule_width(rule));
    const Sequences& border = styles_.border();
    const RuleGlyphs glyphs = rule_glyphs(rule.position);
    const Utf8Char run = encode_utf8(RULE_RUN);
    put_text_piece(out_, border, glyphs.left);
    for (std::size_t column = 0; column < rule.widths.size(); ++column) {
      if (column != 0) put_text_piece(out_, border, glyphs.between);
      const std::size_t width = rule.widths[column];
      if (width != 0) put_glyphs(out_, border, run.view(), width);
    }
    put_text_piece(out_, border, glyphs.right);
  }

  const StyleSet& style_set_;
  EncodedStyles styles_;
  Sequences horizontal_rule_;
  Utf8Char horizontal_rule_glyph_;
  Output out_;
};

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

struct LineWriter::State {
  State(const StyleSet& style_set, ByteSink& sink, TextControls controls) : writer(style_set, sink, controls) {}
  Writer writer;
};

LineWriter::LineWriter(const StyleSet& style_set, std::size_t render_width, ByteSink& sink, TextControls controls)
    : state_(std::make_unique<State>(style_set, sink, controls)), render_width_(render_width) {}

LineWriter::~LineWriter() = default;

bool LineWriter::take(const LaidOutLine& line) {
  state_->writer.line(line, render_width_);
  state_->writer.end_line();
  return true;
}

void LineWriter::flush() { state_->writer.flush(); }

}  // namespace velmark
