// The walk over the input tree: the root and everything below it to MAX_WALK_DEPTH.
//
// Entries come in the operating system's listing order, depth first (a directory's
// entries right after it). Links are not followed, except that a root which links to
// a directory is walked into. Entries that cannot be read are skipped without a
// message; a directory that cannot be listed is passed to the caller and skipped.
// Where the file system leaves an entry's type open and it cannot be looked up
// either, a README.md is yielded with the type Unknown, and other such entries at a
// depth the walk would enter make their directory one that cannot be listed.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "system/error.h"

namespace velmark {

// The walk holds one handle per directory level being listed, so never more than
// MAX_WALK_DEPTH directories are open at once.
inline constexpr int MAX_WALK_DEPTH = 2;

enum class FileType { Regular, Directory, Symlink, Fifo, Socket, CharDevice, BlockDevice, Unknown };

struct WalkEntry {
  std::filesystem::path path;              // the root, or the root joined with each name below it
  int depth = 0;                           // 0 for the root
  FileType file_type = FileType::Unknown;  // of the entry itself, links not followed
};

using WalkVisitor = std::function<void(WalkEntry)>;
// A directory that could not be opened or read to its end, and why.
using UnlistableVisitor = std::function<void(const std::filesystem::path&, const Error&)>;

// Whether the walk can start at `root`: it exists (links followed) and, when it is a
// directory, can be opened for listing. The error says why not.
[[nodiscard]] Status check_walk_root(const std::filesystem::path& root);

// Calls `visit` for every entry, in walk order, as soon as it is found, and
// `unlistable` for every directory to be listed that cannot be (a directory that
// vanished or was replaced by something else meanwhile is not one). A missing
// root yields nothing.
void walk(const std::filesystem::path& root, const WalkVisitor& visit,
          const UnlistableVisitor& unlistable = {});

// The root the walk that found `entry` started from: its path without its last
// `depth` components.
[[nodiscard]] std::string walk_root(const WalkEntry& entry);

// Whether the entry's file name is exactly "README.md".
[[nodiscard]] bool is_readme(const WalkEntry& entry);

}  // namespace velmark
