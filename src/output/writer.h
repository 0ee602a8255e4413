// The line writer: laid-out lines become the text of an output file, every line as
// styled pieces followed by a line feed.
//
// Layout has settled where text goes and how wide it is; the writer only adds the
// fills that justification and alignment ask for, the list and quote prefixes, the
// table borders and the rules. Every fill and every run of rule glyphs is one
// piece; only list indentation is written one piece per space. Writing cannot fail.
#pragma once

#include <cstddef>
#include <optional>

#include "layout/laid_out.h"
#include "layout/stream_layout.h"
#include "output/byte_sink.h"
#include "output/encoded_styles.h"
#include "output/fills.h"
#include "output/output_buffer.h"
#include "style/style.h"
#include "text/utf8.h"

namespace velmark {

// Writes each line it takes, followed by "\n", through one fixed buffer that is
// handed to the sink whenever it fills, and by flush(), which must end the writing:
// what is still in the buffer when the writer is destroyed is dropped.
class LineWriter final : public LaidOutLineSink {
 public:
  LineWriter(const StyleSet& style_set, std::size_t render_width, ByteSink& sink,
             TextControls controls = TextControls::Possible);
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  bool take(const LaidOutLine& line) override;
  void flush() { out_.flush(); }

 private:
  // A Normal line passes the render width, a table cell none (see span_line_fills).
  void span_line(const LaidOutSpanLine& span_line, std::optional<std::size_t> render_width);
  void prefix(LineKind kind);
  void table_outer_fill(std::size_t used_width);
  void table_row(const LaidOutTableRow& row);
  void table_rule(const LaidOutTableRule& rule);

  const StyleSet& style_set_;
  std::size_t render_width_;
  EncodedStyles styles_;
  Sequences horizontal_rule_;
  Utf8Char horizontal_rule_glyph_;
  OutputBuffer out_;
};

}  // namespace velmark
