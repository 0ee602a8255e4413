// The file-system steps of a run, each failing with the system's error as a value.
#pragma once

#include <string>
#include <string_view>

#include "main/error.h"

namespace velmark {

// Creates `path` and every missing parent, each with mode 0777 under the umask.
// A directory that already exists is accepted; anything else there is an error.
[[nodiscard]] Status create_dir_all(const std::string& path);

// Reads the whole regular file at `path` (links followed) as UTF-8 text. A
// directory fails as EISDIR; other non-regular files (FIFOs, sockets, devices) fail
// without being read, so they can neither block nor flood the reader.
[[nodiscard]] Result<std::string> read_text_file(const std::string& path);

// Replaces the file at `path` with `contents` as one step: an OutputFile (see
// output_file.h) written once and committed. Readers and concurrent writers see the
// old file or a complete new one, never a mix; on failure `path` is left as it was
// and nothing else remains. A `path` that names a directory fails as EISDIR.
[[nodiscard]] Status replace_file(const std::string& path, std::string_view contents);

}  // namespace velmark
