#!/usr/bin/env bash
# Prints set-up command N (1 or 2) of README.md: the Nth block fenced with ```sh in
# its section "## Set-up". CI runs the commands from here, so that the README
# shows what CI runs.
#
#   .ci/readme-command.sh 1
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:?usage: .ci/readme-command.sh N}
command=$(awk -v n="$n" '
  /^## / { in_setup = ($0 == "## Set-up") }
  in_setup && /^```sh$/ { block++; inside = 1; next }
  inside && /^```$/ { inside = 0; next }
  inside && block == n { print }
' README.md)
[ -n "$command" ] || {
  echo "readme-command.sh: README.md has no set-up command $n (a \`\`\`sh block under \"## Set-up\")" >&2
  exit 1
}
[ "$(wc -l <<<"$command")" -eq 1 ] || {
  echo "readme-command.sh: set-up command $n of README.md is not one line:" >&2
  printf '%s\n' "$command" >&2
  exit 1
}
printf '%s\n' "$command"
