#include "main/render.h"

#include <cstdint>
#include <new>
#include <string>
#include <utility>

#include "system/render_width.h"
#include "velmark/velmark.h"

namespace velmark {

namespace {

// The library's sink over one of the program's.
Sink to_library_sink(ByteSink& sink) {
  return Sink{&sink, [](void* context, const char* data, std::size_t size) noexcept {
                static_cast<ByteSink*>(context)->write(std::string_view(data, size));
                return true;
              }};
}

// The library's error as the program's: memory running out is thrown, as it is
// everywhere else in a conversion; the others become the task's error. The text was
// read as UTF-8 and the program's sinks never stop, so the remaining two cannot come.
Status status_of(RenderError error) {
  switch (error) {
    case RenderError::None:
      return ok_status();
    case RenderError::OutOfMemory:
      throw std::bad_alloc();
    case RenderError::FileTooLarge:
      return custom_error("FileTooLarge", error_message(error));
    case RenderError::InvalidUtf8:
    case RenderError::SinkStopped:
      break;
  }
  return custom_error("Other", error_message(error));
}

Status render_at(std::string_view text, std::uint16_t width, Simplification simplification, ByteSink& sink) {
  const RenderOptions options{.width = width,
                              .simplify_readme = simplification == Simplification::TagsAndBrackets};
  return status_of(render_to_sink(text, options, to_library_sink(sink)));
}

}  // namespace

Status render_for_terminal(std::string_view text, Simplification simplification, ByteSink& sink) {
  const RenderWidthResult width = query_render_width();
  if (width.query_error != 0) return os_error(width.query_error);
  return render_at(text, width.columns, simplification, sink);
}

Result<std::string> render_within_limit(std::string_view text) {
  // The width first: a failed query returns before any sink exists.
  const RenderWidthResult width = query_render_width();
  if (width.query_error != 0) return os_error(width.query_error);
  std::string out;
  StringSink sink(out);
  Status rendered = render_at(text, width.columns, Simplification::None, sink);
  if (!rendered.ok()) return std::move(rendered.error());
  return out;
}

std::string render(std::string_view text) { return std::move(render_within_limit(text).value()); }

}  // namespace velmark
