// Table lines: cutting a line into cells and recognising separator lines.

#include <algorithm>

#include "markdown/line_markers.h"
#include "markdown/parse.h"
#include "text/byte_blocks.h"
#include "text/utf8.h"

namespace velmark {
namespace {

constexpr bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
constexpr bool is_past_ascii(char c) { return static_cast<unsigned char>(c) >= 0x80; }
constexpr bool is_ascii_white_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::size_t leading_white_space(std::string_view text) {
  std::size_t end = 0;
  while (end < text.size()) {
    // An ASCII byte is a character of its own; only other bytes need decoding.
    const auto first = static_cast<unsigned char>(text[end]);
    if (first < 0x80) {
      if (!is_white_space(first)) break;
      ++end;
      continue;
    }
    const DecodedChar c = decode_utf8(text, end);
    if (!is_white_space(c.value)) break;
    end += c.length;
  }
  return end;
}

std::size_t trailing_white_space(std::string_view text) {
  std::size_t start = text.size();
  while (start > 0) {
    // An ASCII byte is a character of its own; only other bytes need decoding.
    const auto last = static_cast<unsigned char>(text[start - 1]);
    if (last < 0x80) {
      if (!is_white_space(last)) break;
      --start;
      continue;
    }
    // Step back to the lead byte of the last character (at most three
    // continuation bytes); a sequence that does not decode to exactly that
    // character is not white space.
    std::size_t lead = start - 1;
    while (lead > 0 && start - lead < 4 && is_continuation_byte(text[lead])) --lead;
    const DecodedChar c = decode_utf8(text, lead);
    if (lead + c.length != start || !is_white_space(c.value)) break;
    start = lead;
  }
  return text.size() - start;
}

// White space is trimmed off the cell's ends, dropping spans that become empty;
// code spans are kept as written and stop the trimming.
void trim_cell(std::vector<Span>& spans) {
  auto first = spans.begin();
  while (first != spans.end() && !first->code) {
    first->text.remove_prefix(leading_white_space(first->text));
    if (!first->text.empty()) break;
    ++first;
  }
  // Erased in one step so that a cell of many blank spans stays linear.
  if (first != spans.begin()) spans.erase(spans.begin(), first);

  while (!spans.empty() && !spans.back().code) {
    std::string_view& text = spans.back().text;
    text.remove_suffix(trailing_white_space(text));
    if (!text.empty()) break;
    spans.pop_back();
  }
}

// Where a cell's text starts, and its kind.
struct CellStart {
  std::size_t pos;
  LineKind kind;
};

// A cell at `pos` of `line` that may begin with a marker: its kind, and where its
// text starts behind the marker and the ASCII white space after it. Out of line, as
// most cells begin with text.
[[gnu::noinline]] CellStart marked_cell_start(std::string_view line, std::size_t pos) {
  const std::string_view rest = line.substr(pos);
  LineKind kind = LineKind::paragraph();
  if (const auto depth = list_item_depth(rest)) {
    pos += list_marker_length(*depth);
    kind = LineKind::list_item(*depth);
  } else if (rest.starts_with("> ")) {
    pos += 2;
    kind = LineKind::quote();
  }
  while (pos < line.size() && is_ascii_white_space(line[pos])) ++pos;
  return {pos, kind};
}

// A cell with a marker or an escape before the "|" that ends it, from `pos`: through
// the inline parser, then trimmed. Gives where the parse stopped.
[[gnu::noinline]] std::size_t parse_marked_cell(std::string_view line, std::size_t pos,
                                                std::vector<Span>& spans) {
  LineScanner scanner{line, pos};
  parse_spans(scanner, true, spans);
  trim_cell(spans);
  return scanner.pos;
}

// A plain cell's text trimmed of white space, where an end of it is a byte past
// ASCII.
[[gnu::noinline]] std::string_view trimmed_plain_text(std::string_view text) {
  if (is_past_ascii(text.front())) {
    text.remove_prefix(leading_white_space(text));
    if (text.empty()) return text;
  }
  text.remove_suffix(trailing_white_space(text));
  return text;
}

// Reads the cells of a table line one at a time. A line shorter than a block, as a
// short row is, has a reader of its own (Short), which looks at it a byte at a time
// and needs none of the block searches' constants set up.
template <bool Short>
class CellReader {
 public:
  explicit CellReader(std::string_view line) : line_(line), printable_ascii_(is_printable(line)) {}

  // The next cell, or false after the last. Each round steps over the "|" that ends
  // the previous cell, and moves pos forward, so the reading ends; when the last
  // cell's final marker was swallowed, pos stops one byte short and one empty cell
  // is read at the end. The text after a closing "|" is no cell of its own.
  //
  // Most cells begin with text and hold no marker up to the "|" that ends them, or
  // the line's end: such a cell is one plain span, made here without the inline
  // parser. Every other case is out of line, so that the common one is read with
  // few registers in use.
  [[gnu::always_inline]] bool next(SpanLine& cell) {
    if (at_end()) return false;
    const std::string_view line = line_;
    std::size_t start = ++pos_;
    cell.printable_ascii = printable_ascii_;
    cell.kind = LineKind::paragraph();
    cell.spans.clear();
    const char first = line[start];
    // An empty cell, as in a line of bars: nothing to parse.
    if (first == '|') return true;
    // White space at the cell's start would only be trimmed off its first span, or
    // make a blank span to be dropped, so the cell's text starts behind it. A marker
    // is "* " behind at most three spaces, or "> ", and is read out of line.
    if (first == '*' || first == '>' || is_ascii_white_space(first)) {
      std::size_t text = start;
      while (text < line.size() && is_ascii_white_space(line[text])) ++text;
      if (text - start <= 3 && text < line.size() && (line[text] == '*' || line[text] == '>')) {
        const CellStart marked = marked_cell_start(line, start);
        text = marked.pos;
        cell.kind = marked.kind;
      }
      start = text;
    }
    const std::size_t end = next_mark(line, start);
    if (end < line.size() && line[end] != '|') {
      pos_ = parse_marked_cell(line, start, cell.spans);
    } else {
      pos_ = end;
      // ASCII white space at the start was passed, and at the end is dropped here;
      // only a byte past ASCII at an end may begin or end other white space.
      std::size_t stop = end;
      // ASCII white space lies below "!": most cells end in a byte above, told at once.
      while (stop > start && static_cast<unsigned char>(line[stop - 1]) <= ' ' &&
             is_ascii_white_space(line[stop - 1]))
        --stop;
      if (stop > start) {
        // Both ends lie within the line, so the view needs no checked substr.
        std::string_view text(line.data() + start, stop - start);
        if (is_past_ascii(text.front()) || is_past_ascii(text.back())) text = trimmed_plain_text(text);
        if (!text.empty()) cell.spans.push_back(Span{text});
      }
    }
    return pos_ < line.size() || !cell.spans.empty();
  }

  // Whether next() would give false without reading: nothing or a lone "|" is left.
  [[nodiscard]] bool at_end() const { return pos_ + 1 >= line_.size(); }

 private:
  static bool is_printable(std::string_view line) {
    return Short ? bytes::is_short_printable_ascii(line) : bytes::is_printable_ascii(line);
  }

  // The first marker byte or "|" at or after `pos`, or the line's end.
  static std::size_t next_mark(std::string_view line, std::size_t pos) {
    if constexpr (Short) {
      while (pos < line.size() &&
             !bytes::BYTE_SET<'*', '~', '`', '\\', '|'>[static_cast<unsigned char>(line[pos])])
        ++pos;
      return pos;
    } else {
      return bytes::find_first_of<'*', '~', '`', '\\', '|'>(line, pos);
    }
  }

  std::string_view line_;
  std::size_t pos_ = 0;  // on the "|" before the next cell
  // Every cell of a printable line is printable.
  bool printable_ascii_;
};

// Whether the cell is one span of "-" and ":", as every cell of a separator line is.
// Most cells are text, told apart by their first byte.
bool is_rule_cell(const SpanLine& cell) {
  if (cell.spans.size() != 1) return false;
  const std::string_view text = cell.spans.front().text;
  for (const char c : text) {
    if (c != '-' && c != ':') return false;
  }
  return !text.empty();
}

std::optional<ColumnAlignment> rule_alignment(const SpanLine& cell) {
  if (!is_rule_cell(cell)) return std::nullopt;
  const std::string_view text = cell.spans.front().text;
  const bool left = text.front() == ':';
  const bool right = text.find(':', 1) != std::string_view::npos;
  if (left && right) return ColumnAlignment::Center;
  if (left) return ColumnAlignment::Left;
  if (right) return ColumnAlignment::Right;
  return ColumnAlignment::Unspecified;
}

// What reading a line's cells tells: whether it has cells past the kept ones, and
// whether it is a separator line as far as it was read.
struct CellsRead {
  bool cut = false;
  bool rule = false;
};

// The cells of a line past the kept ones: whether there is one, which makes the
// line cut. Past the kept cells a row is only marked cut; a line that is still a
// separator line so far is read to its end, since one cell that is no separator
// makes it a row, and `rule` is cleared then.
template <bool Short>
[[gnu::noinline]] CellsRead read_unkept_cells(CellReader<Short> reader, bool rule) {
  SpanLine unkept;
  bool cut = false;
  while ((rule || !cut) && !reader.at_end()) {
    if (!reader.next(unkept)) break;
    rule = rule && is_rule_cell(unkept);
    cut = true;
  }
  return {cut, rule};
}

// The cells of a table line read into `cells`, whose lists are reused, the first
// `kept_cells` of them kept: whether the line was cut, and whether it is a separator
// line.
template <bool Short>
CellsRead read_cells(std::string_view line, std::size_t kept_cells, std::vector<SpanLine>& cells) {
  CellReader<Short> reader(line);
  std::size_t count = 0;
  bool rule = true;
  auto next_cell = cells.begin();  // the cell `count` of the list, or its end
  while (count < kept_cells && !reader.at_end()) {
    if (next_cell == cells.end()) next_cell = cells.emplace(next_cell);
    if (!reader.next(*next_cell)) break;
    rule = rule && is_rule_cell(*next_cell);
    ++count;
    ++next_cell;
  }
  // A cell that gave false leaves the reader at its end: only a line with more
  // cells than are kept is read on.
  bool cut = false;
  if (!reader.at_end()) {
    const CellsRead unkept = read_unkept_cells(reader, rule);
    cut = unkept.cut;
    rule = unkept.rule;
  }
  // The list holds at least the `count` cells read: only cells left from a longer
  // line go.
  if (next_cell != cells.end()) cells.erase(next_cell, cells.end());
  return {cut, rule};
}

}  // namespace

TableCells parse_table_cells(std::string_view line) {
  TableCells row;
  CellReader<false> reader(line);
  for (SpanLine cell; reader.next(cell);) row.cells.push_back(std::move(cell));
  return row;
}

void table_line(std::string_view line, std::size_t kept_cells, MdLine& out) {
  if (line.size() == 1) {
    // A lone "|" has no cells: a separator line without alignments, made in place.
    auto* rule = std::get_if<MdLine::TableRule>(&out.value);
    if (rule == nullptr) rule = &out.value.emplace<MdLine::TableRule>();
    rule->alignments.clear();
    rule->cut = false;
    return;
  }
  // The cells are read into the row `out` holds, if it holds one, reusing its lists.
  auto* row = std::get_if<MdLine::TableRow>(&out.value);
  if (row == nullptr) row = &out.value.emplace<MdLine::TableRow>();
  const CellsRead read = line.size() < bytes::BLOCK_SIZE
                             ? read_cells<true>(line, kept_cells, row->cells.cells)
                             : read_cells<false>(line, kept_cells, row->cells.cells);
  const bool cut = read.cut;
  const bool rule = read.rule;
  if (rule) {
    // Every cell read is a separator cell; the kept ones give the alignments.
    out.value = MdLine::TableRule{*table_alignments(row->cells), cut};
    return;
  }
  row->cut = cut;
}

MdLine table_line(std::string_view line, std::size_t kept_cells) {
  MdLine out;
  table_line(line, kept_cells, out);
  return out;
}

std::optional<std::vector<ColumnAlignment>> table_alignments(const TableCells& cells) {
  std::vector<ColumnAlignment> alignments;
  alignments.reserve(cells.cells.size());
  for (const SpanLine& cell : cells.cells) {
    const auto alignment = rule_alignment(cell);
    if (!alignment) return std::nullopt;
    alignments.push_back(*alignment);
  }
  return alignments;
}

}  // namespace velmark
