#include "layout/layout.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

#include "layout/render_width.h"
#include "layout/tables.h"
#include "layout/wrap.h"
#include "markdown/parse.h"

namespace velmark {
namespace {

// Any line but a fence line.
LaidOutLine convert_line(MdLine line) {
  return std::visit(
      [](auto&& value) -> LaidOutLine {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, MdLine::Normal>) {
          return {to_laid_out(std::move(value.line))};
        } else if constexpr (std::is_same_v<T, MdLine::TableRow>) {
          LaidOutTableRow row;
          row.cells.reserve(value.cells.cells.size());
          for (SpanLine& cell : value.cells.cells) row.cells.push_back(to_laid_out(std::move(cell)));
          return {std::move(row)};
        } else if constexpr (std::is_same_v<T, MdLine::TableRule>) {
          return {LaidOutTableRule{RulePosition::Middle, {}, std::move(value.alignments)}};
        } else {
          // HorizontalRule; convert_lines never passes a CodeFence.
          return {LaidOutLine::HorizontalRule{}};
        }
      },
      std::move(line.value));
}

LaidOutSpanLine* as_code_line(LaidOutLine& line) {
  auto* span_line = std::get_if<LaidOutSpanLine>(&line.value);
  return span_line != nullptr && span_line->kind.tag == LineKind::Code ? span_line : nullptr;
}

}  // namespace

std::vector<LaidOutLine> convert_lines(MdText document) {
  std::vector<LaidOutLine> lines;
  lines.reserve(document.lines.size());
  for (MdLine& line : document.lines) {
    // Fence lines only mark where code blocks begin and end; the parser drops them.
    if (std::holds_alternative<MdLine::CodeFence>(line.value)) continue;
    lines.push_back(convert_line(std::move(line)));
  }
  return lines;
}

void justify_code_blocks(std::vector<LaidOutLine>& lines, std::size_t render_width) {
  for (std::size_t first = 0; first < lines.size();) {
    if (as_code_line(lines[first]) == nullptr) {
      ++first;
      continue;
    }
    std::size_t end = first;
    std::size_t width = 0;
    for (; end < lines.size(); ++end) {
      const LaidOutSpanLine* code = as_code_line(lines[end]);
      if (code == nullptr) break;
      width = std::max(width, code->visible_width);
    }
    // Where long lines are wrapped, the block is no wider than the page, so its
    // pieces are not padded past the render width.
    if (render_width >= MIN_WRAP_WIDTH) width = std::min(width, render_width);
    for (std::size_t index = first; index < end; ++index) {
      as_code_line(lines[index])->justification = Justification{width, ColumnAlignment::Left};
    }
    first = end;
  }
}

void wrap_long_lines(std::vector<LaidOutLine>& lines, std::size_t render_width) {
  if (render_width < MIN_WRAP_WIDTH) return;
  const auto too_wide = [render_width](const LaidOutLine& line) {
    const auto* span_line = std::get_if<LaidOutSpanLine>(&line.value);
    return span_line != nullptr && span_line->visible_width > render_width;
  };
  // A text with nothing to wrap keeps its list as it is.
  if (std::none_of(lines.begin(), lines.end(), too_wide)) return;
  // Room for the pieces as well (see wrap_span_line), so that the list is not moved
  // as it grows.
  std::size_t estimate = lines.size();
  for (const LaidOutLine& line : lines) {
    if (too_wide(line)) estimate += 2 * std::get<LaidOutSpanLine>(line.value).visible_width / render_width + 1;
  }
  std::vector<LaidOutLine> wrapped;
  wrapped.reserve(estimate);
  for (LaidOutLine& line : lines) {
    const auto* span_line = std::get_if<LaidOutSpanLine>(&line.value);
    if (span_line == nullptr || span_line->visible_width <= render_width) {
      wrapped.push_back(std::move(line));
      continue;
    }
    WrapResult result = wrap_span_line(*span_line, render_width);
    if (auto* pieces = std::get_if<std::vector<LaidOutSpanLine>>(&result)) {
      for (LaidOutSpanLine& piece : *pieces) wrapped.push_back(LaidOutLine{std::move(piece)});
      line = LaidOutLine{};  // its span list is freed now, for the pieces still to come
    } else {
      wrapped.push_back(std::move(line));  // unreachable at this width; kept whole
    }
  }
  lines = std::move(wrapped);
}

LaidOutText lay_out_text(const StyleSet& style_set, MdText document, std::size_t render_width) {
  std::vector<LaidOutLine> lines = convert_lines(std::move(document));
  fix_tables(lines, render_width);
  justify_code_blocks(lines, render_width);
  wrap_long_lines(lines, render_width);
  return {&style_set, std::move(lines), render_width};
}

LaidOutText lay_out_for_terminal(const StyleSet& style_set, std::string_view text) {
  const std::size_t render_width = current_render_width();
  return lay_out_text(style_set, parse_markdown(text), render_width);
}

}  // namespace velmark
