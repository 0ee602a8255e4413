// The column count documents are laid out to: the width of the terminal the program
// runs in, asked afresh for every document, so that a resize takes effect.
//
// Without a terminal the width comes from "tput", run once for the process: the
// first query that finds no terminal runs "tput cols" and "tput lines", queries
// arriving meanwhile wait for it, and its answer (the size, or the fallback)
// serves every later query. A query error is not kept: it fails its own query,
// and the next query runs "tput" again. Each run is bounded: after TPUT_TIMEOUT
// its whole process group is killed and the run counts as failed, and from then on
// no more "tput" is started in this process.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velmark {

inline constexpr std::uint16_t FALLBACK_COLUMNS = 50;

// How long one "tput" run may take, from its start to its exit and the end of its
// output.
inline constexpr std::chrono::milliseconds TPUT_TIMEOUT{2000};

// The most file descriptors one width query takes at once: "/dev/tty", the two
// ends of two pipes, and the null device the child opens in its copy of them.
// A program running queries in parallel keeps this many free for each.
inline constexpr int WIDTH_QUERY_DESCRIPTORS = 6;

struct TerminalSize {
  std::uint16_t columns = 0;
  std::uint16_t rows = 0;
};

// Why a size could not be found as it should, so that the fallback would stand in
// for the terminal's: EMFILE or ENFILE when "/dev/tty" could not be opened for
// lack of file descriptors; EAGAIN, ENOMEM, EMFILE or ENFILE when "tput" could not
// be started for lack of resources; EINTR when its run was ended because the
// process is being ended by a signal (kill_width_queries). 0 otherwise.
using QueryError = int;

// The terminal size from "/dev/tty" (or standard output), else from "tput".
// Failure holds the last operating-system error code, and `query_error` says
// whether the failure must not be taken for an ordinary one.
struct TerminalSizeResult {
  std::optional<TerminalSize> size;
  int error = 0;
  QueryError query_error = 0;
};
[[nodiscard]] TerminalSizeResult query_terminal_size();

// Runs "tput <capability>" and reads the digits it prints; nothing for 0 or no
// digits, for a run that could not start, and for one that timed out.
[[nodiscard]] std::optional<std::uint16_t> read_tput_number(std::string_view capability);

// The render width, or why it could not be found as it should. With a query
// error the fallback width would stand in for the terminal's, so the document
// must fail instead of being laid out.
struct RenderWidthResult {
  std::uint16_t columns = FALLBACK_COLUMNS;
  QueryError query_error = 0;
};
[[nodiscard]] RenderWidthResult query_render_width();

// The terminal's column count, or FALLBACK_COLUMNS when it cannot be found.
[[nodiscard]] std::uint16_t current_render_width();

// Kills the process group of every "tput" run still alive, and keeps new ones from
// starting: every query from now on gives the query error EINTR. For a signal
// handler ending the process: async-signal-safe, and it waits (at most a second)
// only for a "tput" being started at that moment.
void kill_width_queries() noexcept;

}  // namespace velmark
