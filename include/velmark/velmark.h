// velmark: Markdown laid out for a terminal, as a library.
//
// Contract. Every call takes a Markdown text borrowed for the call and renders it at
// the column width the caller gives: lines wrapped, tables boxed, code blocks drawn
// as rectangles, styles as SGR escape sequences, one line feed after every output
// line; the same bytes the velmark program writes for that text at that width. The
// library never asks the terminal for its size and never starts a program: the width
// is always the caller's. The text is read a line at a time and written through one
// fixed buffer, so a render to a sink holds no copy of the text and no whole output.
// Calls share no state and take no lock, so any number may run at once on different
// threads. Any byte string is accepted as input, at every width from 0 to 65535. No
// exception leaves a call; failures are values: a text that is not valid UTF-8 is
// refused before the first byte reaches a sink; a document for which the fills,
// prefixes, borders and rules added beside its text would pass 256 Mi columns
// (268,435,456) fails with FileTooLarge; memory running out gives OutOfMemory.
//
//   velmark::RenderOptions options{.width = 80, .simplify_readme = true};
//   velmark::RenderedText out = velmark::render_to_string(markdown, options);
//   if (!out.ok()) return fail(velmark::error_message(out.error));
//   std::fwrite(out.text.data(), 1, out.text.size(), stdout);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "velmark/version.h"

#if defined(__GNUC__)
#define VELMARK_API __attribute__((visibility("default")))
#else
#define VELMARK_API
#endif

namespace velmark {

// The library's version, "MAJOR.MINOR.PATCH": VELMARK_VERSION_STRING of the header the
// library was built with, which may be newer than the one the caller was compiled with.
VELMARK_API const char* version() noexcept;

enum class RenderError : std::uint8_t {
  None = 0,
  InvalidUtf8,   // the text is not well-formed UTF-8; nothing was rendered
  FileTooLarge,  // the columns added beside the text would pass 256 Mi
  OutOfMemory,   // memory ran out
  SinkStopped,   // the sink asked to stop
};

// A one-line English description of `error`, without a trailing line feed.
VELMARK_API std::string_view error_message(RenderError error) noexcept;

struct RenderOptions {
  // Terminal columns to lay the text out to. Below 3 nothing is wrapped.
  std::uint16_t width = 80;
  // The README simplification the program applies first: on every line, the stretch
  // from the first "<" to the last ">" after it is removed (HTML tags), then every "["
  // becomes "**" and every "]" becomes "** ", so link texts come out bold. Fenced
  // code is kept as written: from a line that comes out beginning with "```" up to
  // and including the next line that begins with "```", nothing is changed.
  bool simplify_readme = false;
};

struct RenderedText {
  RenderError error = RenderError::None;
  std::string text;  // the whole rendering when error is None, else empty

  bool ok() const noexcept { return error == RenderError::None; }
};

// Renders `markdown` into one string.
VELMARK_API RenderedText render_to_string(std::string_view markdown, const RenderOptions& options) noexcept;

// Where render_to_sink puts its output: `write` is called with the rendered bytes in
// order, in pieces of any size (never empty), and returns false to stop the render.
// A sink must not throw: it is called from code that lets no exception out, so an
// exception from it ends the process.
struct Sink {
  void* context;
  bool (*write)(void* context, const char* data, std::size_t size) noexcept;
};

// Renders `markdown` into `sink`. The sink holds the whole output once the call
// returns None. On InvalidUtf8 it has received nothing; on any other error it may
// have received the beginning of the output, which is then to be dropped.
VELMARK_API RenderError render_to_sink(std::string_view markdown, const RenderOptions& options,
                                       Sink sink) noexcept;

// A Sink over any callable taking std::string_view and returning bool; the callable
// must outlive the render. Declare it noexcept, or make sure it cannot throw.
template <class Write>
Sink make_sink(Write& write) noexcept {
  return Sink{&write, [](void* context, const char* data, std::size_t size) noexcept -> bool {
                return (*static_cast<Write*>(context))(std::string_view(data, size));
              }};
}

// The README simplification alone (see RenderOptions::simplify_readme). Any bytes are
// accepted; the only possible error is OutOfMemory.
VELMARK_API RenderedText simplify_readme(std::string_view markdown) noexcept;

// The number of terminal columns `text` occupies: a tab 4 (the renderer writes it as
// four spaces), other controls 0, and every other character as the Unicode 15.1
// width table of the library gives it: wide and fullwidth characters 2, nonspacing
// and enclosing marks, most format characters and Hangul medial vowels and final
// consonants 0 (U+00AD, the soft hyphen, counts 1), others 1. Bytes that are not
// valid UTF-8 count as U+FFFD.
VELMARK_API std::size_t text_width(std::string_view text) noexcept;

}  // namespace velmark
