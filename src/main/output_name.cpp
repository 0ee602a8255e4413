/*
 * Derives a README's output name from its path: the name of the directory holding it, found from
 * the path alone where possible and with the working directory otherwise, then stripped of
 * "awesome" and hyphens.
 */
#include "main/output_name.h"

#include <unistd.h>

#include <cerrno>

#include "system/path_names.h"
#include "text/printable.h"

namespace velmark {

namespace {

// `part` must not be empty: find would match at `from` each time and the loop would never end.
std::string remove_all(std::string_view text, std::string_view part) {
  std::string out;
  out.reserve(text.size());
  std::size_t from = 0;
  while (true) {
    const auto found = text.find(part, from);
    if (found == std::string_view::npos) break;
    out.append(text.substr(from, found - from));
    from = found + part.size();
  }
  out.append(text.substr(from));
  return out;
}

std::optional<std::string> working_directory() {
  std::string buffer(256, '\0');
  while (true) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) {
      buffer.resize(buffer.find('\0'));
      return buffer;
    }
    // ERANGE means only that the path did not fit, so the buffer doubles (256, 512, 1024) and
    // getcwd runs again.
    if (errno != ERANGE) return std::nullopt;
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string output_name_not_allowed() {
  return "Output name not allowed: " + std::string(FORBIDDEN_OUTPUT_NAME);
}

std::string output_name_taken_by(std::string_view holder) {
  return "Output name already taken by: " + escaped_path(holder);
}

std::string output_name(std::string_view directory_name) {
  // The order matters: «awe-some» loses only its hyphen and becomes «awesome», where taking
  // hyphens first would leave an empty name.
  std::string name = remove_all(remove_all(directory_name, "awesome"), "-");
  if (name.empty()) return std::string(directory_name);
  return name;
}

std::optional<std::string> readme_directory_name(std::string_view readme_path) {
  const std::string_view parent = parent_path(readme_path);
  const auto last = last_component(parent);
  if (last && (last->kind == ComponentKind::Normal || last->kind == ComponentKind::RootDir))
    return std::string(last->text);
  // An absolute parent does without the working directory, so a failing getcwd cannot cost it its
  // name.
  if (!parent.empty() && parent.front() == '/') return std::string(resolved_last_name(parent));
  const auto cwd = working_directory();
  if (!cwd) return std::nullopt;
  return std::string(resolved_last_name(*cwd + "/" + std::string(parent)));
}

std::optional<std::string> readme_output_name(std::string_view readme_path) {
  auto name = readme_directory_name(readme_path);
  if (name) *name = output_name(*name);
  return name;
}

}  // namespace velmark
