// Fuzzes the textual path steps that turn a README's path into its output name:
// last component, parent and output name.
//
// Input layout: the README's path is the bytes after the first NUL, or all of them
// when there is none (the seeds put an output directory before the NUL, which the
// output path now joins with std::filesystem::path).
//
// Checked on every run: every component and parent is a view into the path it came
// from; taking parents always reaches the empty path, one component at a time; the
// output name is the name itself or a shorter one without "-".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "main/output_name.h"
#include "output_checks.h"
#include "system/path_names.h"

namespace {

using velmark::fuzzing::check;

bool is_view_into(std::string_view part, std::string_view whole) {
  return part.empty() ||
         (part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view path = nul == std::string_view::npos ? input : input.substr(nul + 1);

  // Parents: views, strictly shorter, ending at the empty path.
  std::string_view current = path;
  for (std::size_t steps = 0; !current.empty(); ++steps) {
    check(steps <= path.size(), "taking parents does not reach the empty path");
    const auto last = velmark::last_component(current);
    check(last.has_value(), "a non-empty path has no last component");
    if (last->kind == velmark::ComponentKind::Normal) {
      check(!last->text.empty() && last->text.find('/') == std::string_view::npos,
            "malformed normal component");
      check(last->text != "." && last->text != "..", "a dot component counted as a normal name");
      check(is_view_into(last->text, current), "component is not a view into its path");
    }
    const std::string_view parent = velmark::parent_path(current);
    check(parent.empty() || parent.data() == current.data(), "parent is not a prefix view");
    check(parent.size() < current.size() || (last->kind == velmark::ComponentKind::RootDir && parent.empty()),
          "parent no shorter than its path");
    current = parent.size() < current.size() ? parent : std::string_view();
  }
  check(!velmark::last_component(std::string_view()).has_value(), "the empty path has a component");

  const auto name = velmark::last_component(velmark::parent_path(path));
  if (!name || name->kind != velmark::ComponentKind::Normal) return 0;
  const std::string output = velmark::output_name(name->text);
  // A name that nothing would be left of stays as it is («awesome-»).
  check(output == name->text || (output.size() < name->text.size() && output.find('-') == std::string::npos),
        "malformed output name");
  return 0;
}
