// Classification of a single source line by the bytes at its start.

#include <algorithm>
#include <optional>

#include "markdown/line_markers.h"
#include "markdown/parse.h"
#include "text/byte_blocks.h"

namespace velmark {
namespace {

constexpr std::string_view FENCE = "```";
constexpr std::size_t MAX_HEADER_LEVEL = 8;

// The span line of `out` as an alternative T (Normal or CodeFence), emptied and of
// `kind`; when `out` already holds a T its span list is kept for reuse.
template <typename T>
SpanLine& reused_span_line(MdLine& out, LineKind kind) {
  T* held = std::get_if<T>(&out.value);
  if (held == nullptr) held = &out.value.emplace<T>();
  held->line.kind = kind;
  held->line.spans.clear();
  held->line.printable_ascii = false;
  return held->line;
}

void normal_line(MdLine& out, LineKind kind, std::string_view line, std::size_t start) {
  LineScanner scanner{line, start};
  SpanLine& span_line = reused_span_line<MdLine::Normal>(out, kind);
  parse_spans(scanner, false, span_line.spans);
  span_line.printable_ascii = bytes::is_printable_ascii(line.substr(std::min(start, line.size())));
}

// A code line shows its text verbatim: one code span, even when empty.
void verbatim_code_line(MdLine& out, std::string_view text) {
  reused_span_line<MdLine::Normal>(out, LineKind::code())
      .spans.push_back(Span{text, false, false, true, false});
}

// A fence line's own text (a language name, say) is parsed like any other text but
// nothing reads it.
void fence_line(MdLine& out, std::string_view line) {
  LineScanner scanner{line, FENCE.size()};
  parse_spans(scanner, false, reused_span_line<MdLine::CodeFence>(out, LineKind::paragraph()).spans);
}

// "#" to "########", one space, and at least one byte behind that space.
std::optional<std::uint8_t> header_level(std::string_view line) {
  if (line.size() < 3) return std::nullopt;
  std::size_t hashes = 0;
  while (hashes < line.size() && hashes <= MAX_HEADER_LEVEL && line[hashes] == '#') ++hashes;
  if (hashes == 0 || hashes > MAX_HEADER_LEVEL) return std::nullopt;
  if (hashes + 1 >= line.size() || line[hashes] != ' ') return std::nullopt;
  return static_cast<std::uint8_t>(hashes);
}

bool is_rule_text(std::string_view text) {
  return text.size() >= 3 && text.find_first_not_of('-') == std::string_view::npos;
}

}  // namespace

void classify_line(std::string_view line, std::size_t kept_cells, MdLine& out) {
  if (line.starts_with('|')) return table_line(line, kept_cells, out);
  if (line.starts_with("    ")) return verbatim_code_line(out, line.substr(4));
  if (line.starts_with('\t')) return verbatim_code_line(out, line.substr(1));
  if (line == ">") return (void)reused_span_line<MdLine::Normal>(out, LineKind::quote());
  if (const auto depth = list_item_depth(line)) {
    return normal_line(out, LineKind::list_item(*depth), line, list_marker_length(*depth));
  }
  if (line.starts_with("> ")) return normal_line(out, LineKind::quote(), line, 2);
  if (line.starts_with(FENCE)) return fence_line(out, line);
  if (const auto level = header_level(line)) {
    return normal_line(out, LineKind::header(*level), line, *level + std::size_t{1});
  }

  normal_line(out, LineKind::paragraph(), line, 0);
  // The style of the dashes does not matter: "**---**" is a rule too.
  const std::vector<Span>& spans = std::get<MdLine::Normal>(out.value).line.spans;
  if (spans.size() == 1 && is_rule_text(spans.front().text)) out.value = MdLine::HorizontalRule{};
}

void code_line(std::string_view line, MdLine& out) {
  if (line.starts_with(FENCE)) return fence_line(out, line);
  verbatim_code_line(out, line);
}

MdLine classify_line(std::string_view line, std::size_t kept_cells) {
  MdLine out;
  classify_line(line, kept_cells, out);
  return out;
}

MdLine code_line(std::string_view line) {
  MdLine out;
  code_line(line, out);
  return out;
}

}  // namespace velmark
