// The public calls: each one checks its input, runs the internal stages and turns
// every failure into a RenderError, so that no exception reaches the caller.
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "api/render_document.h"
#include "layout/display_width.h"
#include "markdown/simplify.h"
#include "text/utf8.h"
#include "velmark/velmark.h"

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

// Hands the writer's buffer to the caller's sink until that asks to stop.
class CallerSink final : public ByteSink {
 public:
  explicit CallerSink(Sink sink) : sink_(sink) {}
  void write(std::string_view bytes) override {
    if (!stopped && !bytes.empty()) stopped = !sink_.write(sink_.context, bytes.data(), bytes.size());
  }

 private:
  Sink sink_;
};

}  // namespace

static_assert(FILL_LIMIT_COLUMNS == 268435456, "error_message names the limit");

const char* version() noexcept { return VELMARK_VERSION_STRING; }

std::string_view error_message(RenderError error) noexcept {
  switch (error) {
    case RenderError::None:
      return "no error";
    case RenderError::InvalidUtf8:
      return "the text is not valid UTF-8";
    case RenderError::FileTooLarge:
      return "the rendered document would add more than 268435456 columns beside its text";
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
    StringSink sink(result.text);
    return render_document(markdown, options.width, options.simplify_readme, sink);
  });
  if (!result.ok()) std::string().swap(result.text);
  return result;
}

RenderError render_to_sink(std::string_view markdown, const RenderOptions& options, Sink sink) noexcept {
  if (!is_well_formed_utf8(markdown)) return RenderError::InvalidUtf8;
  return guarded([&] {
    CallerSink caller(sink);
    return render_document(markdown, options.width, options.simplify_readme, caller);
  });
}

RenderedText simplify_readme(std::string_view markdown) noexcept {
  RenderedText result;
  result.error = guarded([&] {
    result.text = simplified_text(markdown);
    return RenderError::None;
  });
  return result;
}

std::size_t text_width(std::string_view text) noexcept { return display_width(text); }

}  // namespace velmark
