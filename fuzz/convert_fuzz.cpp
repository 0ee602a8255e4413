// Fuzzes the whole conversion of one document through the public library, the road
// the program takes: tag removal, the bracket rewrite, parsing, layout at a width
// taken from the input, and writing with the program's style set.
//
// Input layout: the first two bytes pick the render width (see render_width_of),
// the rest is the README text.
//
// Checked on every run, besides the sanitizers' own checks:
//   - the output holds exactly one line feed per laid-out line;
//   - every ESC in the output opens a well-formed SGR sequence (ESC "[" digits and
//     ";" then "m"), and none comes from the document: the output equals, once the
//     placeholders are taken out, the output for the document with each of its ESC
//     and C1 characters replaced by a placeholder of the same class;
//   - apart from SGR sequences, the output holds no C0 control but tab and line feed,
//     and no DEL;
//   - the output is valid UTF-8 and holds no C1 control when the input is valid UTF-8;
//   - the number of lines and the output length stay within the bounds below;
//   - the library (simplifying a line at a time), into a string and into a sink,
//     gives exactly the bytes of the layout of the whole simplified copy; a text
//     that is not UTF-8 it refuses before any byte reaches the sink.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "layout/stream_layout.h"
#include "markdown/simplify.h"
#include "markdown/source_lines.h"
#include "output/writer.h"
#include "output_checks.h"
#include "style/style.h"
#include "text/utf8.h"
#include "velmark/velmark.h"

namespace {

using velmark::fuzzing::check;

// Small widths are where the layout switches behaviour (0: nothing touched; 1, 2:
// tables lose their columns, nothing wrapped; 3: wrapping starts; 4 and 5: tables
// shrink), so half of the inputs land on 0 to 7; the rest spread over 0 to 300.
std::size_t render_width_of(std::uint8_t first, std::uint8_t second) {
  if ((first & 0x80) == 0) return first % 8;
  return ((static_cast<std::size_t>(first & 0x7F) << 8) | second) % 301;
}

struct Rendering {
  std::string text;
  std::size_t lines = 0;
  std::size_t simplified_size = 0;  // the text laid out: "]" becomes three bytes
};

// Counts the laid-out lines on their way to the writer.
class CountingWriter final : public velmark::LaidOutLineSink {
 public:
  explicit CountingWriter(velmark::LineWriter& writer) : writer_(writer) {}
  bool take(const velmark::LaidOutLine& line) override {
    ++lines;
    return writer_.take(line);
  }
  std::size_t lines = 0;

 private:
  velmark::LineWriter& writer_;
};

// The simplified copy of the whole text, laid out and written.
Rendering convert(std::string_view readme, std::size_t width) {
  const std::string simplified = velmark::simplified_text(readme);
  const velmark::StyleSet style_set = velmark::program_style_set();
  Rendering result;
  result.simplified_size = simplified.size();
  velmark::StringSink sink(result.text);
  velmark::LineWriter writer(style_set, width, sink);
  CountingWriter counting(writer);
  velmark::TextLines source(simplified);
  (void)velmark::lay_out_lines(source, width, counting);
  writer.flush();
  result.lines = counting.lines;
  return result;
}

// Stand-ins for the terminal controls a document may hold. They share everything
// the parser and layout look at with the character they replace: ESC and the C1
// controls other than NEL are zero-width non-blank controls like SOH; NEL (U+0085)
// is zero-width White_Space like VT. Neither stand-in is markup or a line end. The
// writer drops the stand-ins too, so the two outputs must simply agree.
constexpr char CONTROL_STAND_IN = '\x01';
constexpr char BLANK_STAND_IN = '\x0B';

bool is_c1(std::string_view text, std::size_t pos) {
  return pos + 1 < text.size() && static_cast<unsigned char>(text[pos]) == 0xC2 &&
         static_cast<unsigned char>(text[pos + 1]) >= 0x80 &&
         static_cast<unsigned char>(text[pos + 1]) <= 0x9F;
}

// The document with its terminal controls replaced; empty when it has none.
std::string with_stand_ins(std::string_view text, bool utf8) {
  std::string out;
  bool replaced = false;
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    if (text[pos] == '\x1b') {
      out += CONTROL_STAND_IN;
      replaced = true;
    } else if (utf8 && is_c1(text, pos)) {
      out += static_cast<unsigned char>(text[pos + 1]) == 0x85 ? BLANK_STAND_IN : CONTROL_STAND_IN;
      ++pos;
      replaced = true;
    } else {
      out += text[pos];
    }
  }
  return replaced ? out : std::string();
}

// Checks the library's two calls on `readme` against `expected`, the output for its
// simplified copy.
void check_library(std::string_view readme, std::size_t width, bool utf8, const std::string& expected) {
  const velmark::RenderOptions options{.width = static_cast<std::uint16_t>(width), .simplify_readme = true};
  const velmark::RenderedText rendered = velmark::render_to_string(readme, options);
  std::string sunk;
  bool empty_piece = false;
  auto append = [&](std::string_view bytes) noexcept {
    empty_piece = empty_piece || bytes.empty();
    sunk.append(bytes);
    return true;
  };
  const velmark::RenderError sink_error =
      velmark::render_to_sink(readme, options, velmark::make_sink(append));
  check(!empty_piece, "the sink was handed an empty piece");
  if (!utf8) {
    check(rendered.error == velmark::RenderError::InvalidUtf8 && rendered.text.empty(),
          "the library took a text that is not UTF-8");
    check(sink_error == velmark::RenderError::InvalidUtf8 && sunk.empty(),
          "bytes reached the sink for a text that is not UTF-8");
    return;
  }
  check(rendered.ok() && sink_error == velmark::RenderError::None, "the library failed on a UTF-8 text");
  check(rendered.text == expected, "the library's string differs from the simplified copy's");
  check(sunk == expected, "the library's sink output differs from the simplified copy's");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t width = render_width_of(data[0], data[1]);
  const std::string_view readme(reinterpret_cast<const char*>(data) + 2, size - 2);
  const bool utf8 = velmark::is_well_formed_utf8(readme);

  const Rendering rendering = convert(readme, width);
  const std::string& out = rendering.text;

  check(velmark::fuzzing::count_line_feeds(out) == rendering.lines, "line feeds differ from laid-out lines");
  check_library(readme, width, utf8, out);

  const std::string visible = velmark::fuzzing::without_sgr(out);
  check(!velmark::fuzzing::has_c0_or_del(visible), "C0 control (a tab included) or DEL in the output");
  if (utf8) {
    check(velmark::is_well_formed_utf8(out), "output of a UTF-8 document is not UTF-8");
    check(!velmark::fuzzing::has_c1(visible), "C1 control in the output");
  }

  const std::string stand_in_document = with_stand_ins(readme, utf8);
  if (!stand_in_document.empty()) {
    const Rendering reference = convert(stand_in_document, width);
    check(velmark::fuzzing::without_bytes(out, CONTROL_STAND_IN, BLANK_STAND_IN) ==
              velmark::fuzzing::without_bytes(reference.text, CONTROL_STAND_IN, BLANK_STAND_IN),
          "document ESC or C1 control reaches the output");
  }

  // Bounds in the size n of the text laid out (the bracket rewrite makes it up to
  // three times the README). Line count: a source line (at most n + 1 of them) gives
  // one laid-out line; wrapping and the continuation rows of wrapped cells add one
  // line per piece, and every piece after the first begins with at least one byte
  // of the text.
  const std::size_t n = rendering.simplified_size;
  check(rendering.lines <= 2 * (n + 1), "more laid-out lines than the document can give");

  // Output length. A line is at most max(width, widest code block, widest table)
  // columns of text and fills; code blocks and tables are no wider than the document
  // is long, and each column costs at most 3 bytes ("─", "―"). Every piece adds at
  // most about 60 bytes of SGR sequences, and a line has at most a few pieces per
  // span, cell and prefix. Fills make the bound quadratic in n: every line of a
  // code block is padded to the block's width, which from width 3 on is at most
  // the width, and below 3 (nothing wrapped) at most its widest line.
  const std::size_t bound = 128 * (rendering.lines + 1) * (n + width + 8);
  check(out.size() <= bound, "output longer than the document and width allow");
  return 0;
}
