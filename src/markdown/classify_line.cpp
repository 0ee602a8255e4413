// Classification of a single source line by the bytes at its start.

#include <optional>

#include "markdown/line_markers.h"
#include "markdown/parse.h"

namespace velmark {
namespace {

constexpr std::string_view FENCE = "```";
constexpr std::size_t MAX_HEADER_LEVEL = 8;

MdLine normal_line(LineKind kind, std::vector<Span> spans) {
  return MdLine{MdLine::Normal{SpanLine{kind, std::move(spans)}}};
}

// A code line shows its text verbatim: one code span, even when empty.
MdLine verbatim_code_line(std::string_view text) {
  return normal_line(LineKind::code(), {Span{text, false, false, true, false}});
}

std::vector<Span> spans_from(std::string_view line, std::size_t start) {
  LineScanner scanner{line, start};
  return parse_spans(scanner, false);
}

// A fence line's own text (a language name, say) is parsed like any other text but
// nothing reads it.
MdLine fence_line(std::string_view line) {
  return MdLine{MdLine::CodeFence{SpanLine{LineKind::paragraph(), spans_from(line, FENCE.size())}}};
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

MdLine classify_line(std::string_view line, std::size_t kept_cells) {
  if (line.starts_with('|')) return table_line(line, kept_cells);
  if (line.starts_with("    ")) return verbatim_code_line(line.substr(4));
  if (line.starts_with('\t')) return verbatim_code_line(line.substr(1));
  if (line == ">") return normal_line(LineKind::quote(), {});
  if (const auto depth = list_item_depth(line)) {
    return normal_line(LineKind::list_item(*depth), spans_from(line, list_marker_length(*depth)));
  }
  if (line.starts_with("> ")) return normal_line(LineKind::quote(), spans_from(line, 2));
  if (line.starts_with(FENCE)) return fence_line(line);
  if (const auto level = header_level(line)) {
    return normal_line(LineKind::header(*level), spans_from(line, *level + std::size_t{1}));
  }

  std::vector<Span> spans = spans_from(line, 0);
  // The style of the dashes does not matter: "**---**" is a rule too.
  if (spans.size() == 1 && is_rule_text(spans.front().text)) return MdLine{MdLine::HorizontalRule{}};
  return normal_line(LineKind::paragraph(), std::move(spans));
}

MdLine code_line(std::string_view line) {
  if (line.starts_with(FENCE)) return fence_line(line);
  return verbatim_code_line(line);
}

}  // namespace velmark
