#include "main/output_name.h"

namespace velmark {

namespace {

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

}  // namespace

std::string output_name(std::string_view parent_name) {
  return remove_all(remove_all(parent_name, "awesome"), "-");
}

std::string join_output_path(std::string_view output_dir, std::string_view name) {
  if (!name.empty() && name.front() == '/') return std::string(name);
  std::string path(output_dir);
  if (!path.empty() && path.back() != '/') path += '/';
  path.append(name);
  return path;
}

}  // namespace velmark
