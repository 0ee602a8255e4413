/*
 * Splits paths by slicing views, without asking the file system; the views point into the caller's
 * bytes, so they must not outlive them. Most lookups trim trailing slashes and search from the
 * back, while resolved_last_name walks from the front because a later ".." can undo an earlier
 * name.
 */
#include "system/path_names.h"

#include <algorithm>
#include <vector>

namespace velmark {

namespace {

// Stops at one character, so «///» becomes «/» and not the empty path.
std::string_view without_trailing_separators(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  return path;
}

}  // namespace

std::optional<PathComponent> last_component(std::string_view path) {
  if (path.empty()) return std::nullopt;
  path = without_trailing_separators(path);
  if (path == "/") return PathComponent{ComponentKind::RootDir, "/"};
  const auto slash = path.rfind('/');
  const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (name == ".") return PathComponent{ComponentKind::CurrentDir, name};
  if (name == "..") return PathComponent{ComponentKind::ParentDir, name};
  return PathComponent{ComponentKind::Normal, name};
}

std::string_view parent_path(std::string_view path) {
  path = without_trailing_separators(path);
  const auto slash = path.rfind('/');
  // Without the root test, «/» would come out as its own parent.
  if (path == "/" || slash == std::string_view::npos) return {};
  const auto parent = path.substr(0, slash);
  // «/b» has the root as its parent; «a//b» has «a».
  if (parent.find_first_not_of('/') == std::string_view::npos) return path.substr(0, 1);
  // For «a//b» the cut at the last slash leaves «a/», so the rest of the run goes here.
  return without_trailing_separators(parent);
}

std::optional<std::string_view> normal_file_name(std::string_view path) {
  const auto last = last_component(path);
  if (!last || last->kind != ComponentKind::Normal) return std::nullopt;
  return last->text;
}

std::string_view resolved_last_name(std::string_view path) {
  std::vector<std::string_view> names;
  std::size_t at = 0;
  while (at < path.size()) {
    // With no slash left, find gives npos; the clamp ends the name at the path's end, and the step
    // past it ends the loop.
    const auto end = std::min(path.find('/', at), path.size());
    const std::string_view name = path.substr(at, end - at);
    if (name == "..") {
      if (!names.empty()) names.pop_back();
    } else if (!name.empty() && name != ".") {
      names.push_back(name);
    }
    at = end + 1;
  }
  return names.empty() ? std::string_view("/") : names.back();
}

}  // namespace velmark
