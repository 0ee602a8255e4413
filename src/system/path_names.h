// Last components and parents of paths, taken textually on the path's bytes.
//
// A path is split at "/" characters; repeated and trailing separators carry no
// component. "." and ".." are kept as components of their own kinds (nothing is
// normalised), and a path made of separators only is the root directory.
#pragma once

#include <optional>
#include <string_view>

namespace velmark {

enum class ComponentKind { Normal, CurrentDir, ParentDir, RootDir };

struct PathComponent {
  ComponentKind kind;
  std::string_view text;  // the name; "." / ".." / "/" for the other kinds
};

// None for the empty path.
[[nodiscard]] std::optional<PathComponent> last_component(std::string_view path);

// The path without its last component and the separators before it: «a/b» → «a»,
// «b» → «», «/b» → «/». The root's parent is empty.
[[nodiscard]] std::string_view parent_path(std::string_view path);

// The last component when it is a normal name; none for «.», «..», «/» and «».
[[nodiscard]] std::optional<std::string_view> normal_file_name(std::string_view path);

// The name of the directory that the absolute `path` stands for, with "." and ".."
// resolved on the text alone (no link is read): «/a/b/..» → «a», «/a/./» → «a»;
// «/» for the root, which ".." never leaves.
[[nodiscard]] std::string_view resolved_last_name(std::string_view path);

}  // namespace velmark
