// The public calls: each one checks its input, runs the internal stages and turns
// every failure into a RenderError, so that no exception reaches the caller.
#include "velmark/velmark.h"

#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "api/render_document.h"
#include "layout/display_width.h"
#include "markdown/simplify.h"
#include "text/utf8.h"

namespace velmark {

namespace {

// Runs `step`, giving OutOfMemory for the two exceptions the standard library uses
// when storage runs out or a string would pass its maximum size.
template <class Step>
RenderError guarded(Step&& step) noexcept {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return RenderError::OutOfMemory;
  } catch (const std::length_error&) {
    return RenderError::OutOfMemory;
  }
}

// The text to lay out: `markdown` itself, or its simplification held in `storage`.
std::string_view text_to_render(std::string_view markdown, const RenderOptions& options, std::string& storage) {
  if (!options.simplify_readme) return markdown;
  storage = rewrite_brackets(remove_html(markdown));
  return storage;
}

}  // namespace

const char* version() noexcept { return "0.1.0"; }

std::string_view error_message(RenderError error) noexcept {
  switch (error) {
    case RenderError::None:
      return "no error";
    case RenderError::InvalidUtf8:
      return "the text is not valid UTF-8";
    case RenderError::FileTooLarge:
      return "the rendered document would be too large: its fills pass the fill limit";
    case RenderError::OutOfMemory:
      return "out of memory";
    case RenderError::SinkStopped:
      return "the sink stopped the render";
  }
  return "unknown error";
}

RenderedText render_to_string(std::string_view markdown, const RenderOptions& options) noexcept {
  RenderedText result;
  if (!is_well_formed_utf8(markdown)) {
    result.error = RenderError::InvalidUtf8;
    return result;
  }
  result.error = guarded([&] {
    std::string simplified;
    const std::string_view text = text_to_render(markdown, options, simplified);
    return render_document(text, options.width, result.text);
  });
  if (!result.ok()) std::string().swap(result.text);
  return result;
}

RenderError render_to_sink(std::string_view markdown, const RenderOptions& options, Sink sink) noexcept {
  if (!is_well_formed_utf8(markdown)) return RenderError::InvalidUtf8;
  return guarded([&] {
    std::string simplified;
    const std::string_view text = text_to_render(markdown, options, simplified);
    return render_document(text, options.width, [&](std::string_view bytes) {
      return sink.write(sink.context, bytes.data(), bytes.size());
    });
  });
}

RenderedText simplify_readme(std::string_view markdown) noexcept {
  RenderedText result;
  result.error = guarded([&] {
    result.text = rewrite_brackets(remove_html(markdown));
    return RenderError::None;
  });
  return result;
}

std::size_t text_width(std::string_view text) noexcept { return display_width(text); }

}  // namespace velmark
