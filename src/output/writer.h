// The line writer: laid-out lines become the text of an output file, every line as
// styled pieces followed by a line feed.
//
// Layout has settled where text goes and how wide it is; the writer only adds the
// fills that justification and alignment ask for, the list and quote prefixes, the
// table borders and the rules. Every fill and every run of rule glyphs is one
// piece; only list indentation is written one piece per space. Writing cannot fail.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "layout/laid_out.h"
#include "layout/stream_layout.h"
#include "output/escape.h"
#include "style/style.h"

namespace velmark {

// Where written bytes go: a string, an output file.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

// Appends to a string.
class StringSink final : public ByteSink {
 public:
  explicit StringSink(std::string& out) : out_(out) {}
  void write(std::string_view bytes) override { out_ += bytes; }

 private:
  std::string& out_;
};

// Whether the text being written may hold bytes the writer does not copy as they
// are: terminal controls, which it drops, and tabs, which it writes as spaces.
// Asked once for a whole document (may_hold_terminal_controls), it spares a look
// at every piece of a document that has none, as nearly every README.
enum class TextControls : bool { None, Possible };

// Writes each line it takes, followed by "\n", through one fixed buffer that is
// handed to the sink whenever it fills, and by flush(), which must end the writing:
// what is still in the buffer when the writer is destroyed is dropped.
class LineWriter final : public LaidOutLineSink {
 public:
  LineWriter(const StyleSet& style_set, std::size_t render_width, ByteSink& sink,
             TextControls controls = TextControls::Possible);
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;
  ~LineWriter() override;

  bool take(const LaidOutLine& line) override;
  void flush();

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::size_t render_width_;
};

// The columns `line` is written with beyond the document's own text: fills,
// list and quote prefixes, table borders and rule runs, horizontal rules.
[[nodiscard]] std::size_t added_columns(const StyleSet& style_set, const LaidOutLine& line,
                                        std::size_t render_width);

// The line style a span line of `kind` starts from; headers of level 9 or more
// (and 0) fall back to the paragraph style.
[[nodiscard]] const LineStyle& line_style(const StyleSet& style_set, LineKind kind);

// The style one span is written in: `ellipsis` alone for a span that is exactly
// "…", else the line style overlaid with italic, strikeout, bold and inline_code,
// in that order, for the flags the span has.
[[nodiscard]] TextStyle span_style(const StyleSet& style_set, const LineStyle& line_style, const Span& span);

// The glyph repeated `n` times, in the glyph's style.
[[nodiscard]] RepeatedPiece repeat_glyph(const StyledGlyph& styled_glyph, std::size_t n);

}  // namespace velmark
