#!/usr/bin/env bash
# Runs the README's set-up command 1, as a new user would: in a fresh clone of the
# committed tree, in a directory of its own, with no terminal. Then checks what it
# made: the program in build/, and in out/ one styled file for each sample list of
# examples/, named as the output-name rule says.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD

fail() {
  printf '   FAILED: %s\n' "$*" >&2
  exit 1
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
git clone --quiet --no-hardlinks "$src" "$tmp/velmark"
cd "$tmp/velmark"
command=$(.ci/readme-command.sh 1)
echo "   in a fresh clone of $(git rev-parse --short HEAD): $command"
start=$(date +%s)
if ! setsid -w bash -c "$command" </dev/null >"$tmp/log" 2>&1; then
  cat "$tmp/log" >&2
  fail "set-up command 1 failed"
fi
echo "   took $(($(date +%s) - start)) s"

[ -x build/velmark ] || fail "no build/velmark"
version=$(sed -n 's/^project(velmark VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ "$(build/velmark --version)" = "velmark $version" ] || fail "build/velmark --version prints '$(build/velmark --version)'"
expected=()
for readme in examples/*/README.md; do
  name=$(basename "$(dirname "$readme")")
  name=${name//awesome/}
  expected+=("${name//-/}")
done
[ ${#expected[@]} -gt 0 ] || fail "examples/ holds no sample list"
made=$(cd out && ls)
[ "$made" = "$(printf '%s\n' "${expected[@]}" | sort)" ] || fail "out/ holds '$made', not '${expected[*]}'"
for name in "${expected[@]}"; do
  [ -s "out/$name" ] || fail "out/$name is empty"
  grep -q $'\e\\[' "out/$name" || fail "out/$name holds no SGR escape sequence"
done
untracked=$(git status --porcelain --ignored | grep -v -E '^!! (build|out)/$' || true)
[ -z "$untracked" ] || fail "the command left other files in the clone:
$untracked"
echo "   ok: build/velmark, and out/ holds ${expected[*]}, styled; nothing else was made"
