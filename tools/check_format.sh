#!/usr/bin/env bash
# check_format.sh — fails when a C++ source file of the project does not follow
# .clang-format, and names each such file.
#
#   tools/check_format.sh
#
# Checks every file that git lists as *.cpp or *.h in src, include, tests, examples,
# fuzz and bench, with clang-format --dry-run -Werror (the clang-format that
# tools/install-deps.sh installs; another major version may lay code out a little
# differently).
#
# Left out: src/layout/width_table.inc, which tools/make_width_table.py generates.
# It writes the block index sixteen entries to a row and each block on a row of its
# own, so that every row stands for a fixed range of code points and the diff after
# a Unicode update shows which ranges changed; clang-format would pack the entries
# into as many columns as fit. Its *.inc name keeps it out of the list below.
set -euo pipefail
cd "$(dirname "$0")/.."

command -v clang-format >/dev/null 2>&1 || {
  echo "check_format.sh: clang-format is not installed (tools/install-deps.sh installs it)" >&2
  exit 1
}

mapfile -t files < <(git ls-files -- src include tests examples fuzz bench | grep -E '\.(cpp|h)$')
[ ${#files[@]} -gt 0 ] || {
  echo "check_format.sh: git lists no C++ files; run it inside a clone" >&2
  exit 1
}

unformatted=()
for file in "${files[@]}"; do
  clang-format --dry-run -Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done
if [ ${#unformatted[@]} -gt 0 ]; then
  echo "check_format.sh: ${#unformatted[@]} of ${#files[@]} files do not follow .clang-format" \
    "(clang-format -i FILE lays one out):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  exit 1
fi
echo "check_format.sh: all ${#files[@]} C++ files follow .clang-format"
