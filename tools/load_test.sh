#!/usr/bin/env bash
# load_test.sh — converts a large generated tree and checks every output.
#
#   tools/load_test.sh [VELMARK_BINARY] [DIRECTORIES]
#
# The tree: DIRECTORIES (default 20000) directories directly below the input
# directory, each with a README.md (depth 2), the input directory's own README.md
# (depth 1), and one README.md at depth 3 in every tenth directory, which must be
# ignored. 500 groups of four directories map to one output name each
# («awesome-xN», «xN», «-xN-», «awesomexN» all give «xN»).
#
# Checks: the run completes with status 1, and standard error holds nothing but
# one collision report for each of the three later READMEs of every group (each
# naming the same claimant of its group) and the note line; every output without a
# collision equals its README's rendering; every colliding output equals its
# claimant's rendering; nothing else (no temporary file, nothing from depth 3) is in
# the output directory. The reference renderings come from a
# second run over the same READMEs under unique directory names, and a sample of
# them is checked against runs of the binary on a tree of one README.
#
# Prints the wall time and the peak resident memory of the main run, and fails when
# the run takes longer than LOAD_MAX_SECONDS (900) or its peak memory exceeds
# LOAD_MAX_PEAK_MIB (512). Every run gets the same width from a fake "tput" first
# on PATH, in a new session with no terminal.
set -euo pipefail

binary=$(realpath "${1:-build/velmark}")
directories=${2:-20000}
groups=500
sample=200
# The run holds one task per README and one document per worker; far more than
# this means memory grows with the tree.
max_peak_mib=${LOAD_MAX_PEAK_MIB:-512}
max_seconds=${LOAD_MAX_SECONDS:-900}

[ -x "$binary" ] || { echo "load_test: no executable at $binary" >&2; exit 1; }
if [ ! -x /usr/bin/time ]; then
  echo "load_test: installing the time package"
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get install -y -qq time >/dev/null 2>&1 || { $sudo apt-get update -qq && $sudo apt-get install -y -qq time >/dev/null; }
fi
[ "$directories" -ge $((4 * groups)) ] || { echo "load_test: need at least $((4 * groups)) directories" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velmark-load-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/lists" "$work/unique"

cat > "$work/bin/tput" <<'EOF'
#!/bin/sh
case "$1" in cols) echo 100 ;; lines) echo 40 ;; esac
EOF
chmod +x "$work/bin/tput"
export PATH="$work/bin:$PATH"
unset VELMARK_BACKTRACE

# Runs the binary detached from any terminal: every document is laid out at the
# fake tput's width.
run_velmark() { setsid "$binary" "$@" </dev/null; }

echo "== generating $directories READMEs"
start=$(date +%s)
# manifest: directory name, output name, name of its copy in the reference tree.
awk -v n="$directories" -v groups="$groups" -v root="$work" '
BEGIN {
  for (i = 0; i < n; i++) {
    if (i < 4 * groups) {
      g = int(i / 4); v = i % 4
      name = (v == 0 ? "awesome-x" g : v == 1 ? "x" g : v == 2 ? "-x" g "-" : "awesomex" g)
      out = "x" g
    } else {
      name = "list" i; out = name
    }
    print name "\t" out "\tu" i > (root "/manifest")
    print root "/lists/" name > (root "/dirs")
    print root "/unique/u" i > (root "/dirs")
    if (i % 10 == 0) print root "/lists/" name "/deep" > (root "/dirs")
  }
  close(root "/dirs")
}' </dev/null
xargs mkdir -p < "$work/dirs"
awk -F'\t' -v root="$work" '
function readme(i, name,    s, k) {
  s = "# " name "\n\n"
  s = s "A curated list of things, number " i ". See [the site](https://example.org/" i ") and <b>more</b>.\n\n"
  for (k = 0; k < 3 + i % 7; k++)
    s = s "* **Entry " k "** (https://example.org/" i "/" k ") - a description of entry " k " that is long enough to wrap at the terminal width.\n"
  if (i % 3 == 0) s = s "\n| Name | Stars | Notes |\n|:--|--:|:-:|\n| a" i " | " i * 7 " | short |\n| b | 2 | a much longer note in a cell that wraps |\n"
  if (i % 4 == 0) s = s "\n```sh\nmake install PREFIX=/usr/local " i "\n\n    indented\n```\n"
  if (i % 5 == 0) s = s "\n> A quote with *italic*, `code` and ~~struck~~ words in it, long enough to need two lines.\n\n---\n"
  return s
}
{
  i = substr($3, 2) + 0
  text = readme(i, "Project " i)
  f = root "/lists/" $1 "/README.md"; printf "%s", text > f; close(f)
  f = root "/unique/" $3 "/README.md"; printf "%s", text > f; close(f)
  if (i % 10 == 0) { f = root "/lists/" $1 "/deep/README.md"; printf "# too deep\n" > f; close(f) }
}
END {
  f = root "/lists/README.md"; printf "# The lists\n\nEverything below.\n" > f; close(f)
  f = root "/unique/README.md"; printf "# The lists\n\nEverything below.\n" > f; close(f)
}' "$work/manifest"
echo "generated in $(($(date +%s) - start)) s"

echo "== main run"
status=0
/usr/bin/time -v -o "$work/time" timeout "$max_seconds" bash -c 'setsid "$0" "$1" -o "$2" </dev/null 2>"$3"' \
  "$binary" "$work/lists" "$work/out" "$work/stderr" || status=$?
# The colliding READMEs are held back, so the run is not a complete one.
[ "$status" -eq 1 ] || { echo "load_test: the run ended with status $status, not 1" >&2; cat "$work/time" >&2; head -20 "$work/stderr" >&2; exit 1; }
wall=$(sed -n 's/^\s*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time")
peak_kb=$(sed -n 's/^\s*Maximum resident set size (kbytes): //p' "$work/time")
# claims: claimant directory, refused directory; one line per collision report.
awk -v prefix="$work/lists/" -v claims="$work/claims" '
function dir_of(path) {
  if (index(path, prefix) != 1 || path !~ /\/README\.md$/) return ""
  path = substr(path, length(prefix) + 1)
  return substr(path, 1, length(path) - length("/README.md"))
}
/^thread .main. failed at src\/main\/[a-z_]+\.cpp:[0-9]+:[0-9]+:$/ && state == 0 { state = 1; next }
/^Output name already taken by: / && state == 1 {
  claimant = dir_of(substr($0, length("Output name already taken by: ") + 1)); state = 2; next
}
/^README: / && state == 2 {
  refused = dir_of(substr($0, length("README: ") + 1))
  if (claimant == "" || refused == "") { print "load_test: a report names a path outside the tree: " $0; bad++ }
  print claimant "\t" refused > claims
  reports++; state = 0; next
}
/^note: / && state == 0 && notes == 0 { notes++; next }
{ print "load_test: unexpected line on standard error: " $0; bad++ }
END {
  close(claims)
  if (state != 0) { print "load_test: standard error ends inside a report"; bad++ }
  if (reports != expected) { print "load_test: " reports " collision reports, not " expected; bad++ }
  exit (bad > 0)
}' expected=$((3 * groups)) "$work/stderr" >&2 || { head -20 "$work/stderr" >&2; exit 1; }

echo "== reference run"
run_velmark "$work/unique" -o "$work/ref" 2>"$work/ref-stderr"
[ -s "$work/ref-stderr" ] && { echo "load_test: the reference run failed:" >&2; head -20 "$work/ref-stderr" >&2; exit 1; }

echo "== checking the outputs"
(cd "$work/out" && find . -mindepth 1 -printf '%P\n' | sort) > "$work/out-names"
(cd "$work/ref" && find . -mindepth 1 -printf '%P\n' | sort) > "$work/ref-names"
(cd "$work/out" && find . -mindepth 1 -maxdepth 1 -type f -print0 | xargs -0 sha256sum) > "$work/out-sums"
(cd "$work/ref" && find . -mindepth 1 -maxdepth 1 -type f -print0 | xargs -0 sha256sum) > "$work/ref-sums"
awk -F'\t' -v outsums="$work/out-sums" -v refsums="$work/ref-sums" -v outnames="$work/out-names" \
    -v claims="$work/claims" '
BEGIN {
  while ((getline line < outsums) > 0) { split(line, f, "  "); sub(/^\.\//, "", f[2]); out[f[2]] = f[1] }
  while ((getline line < refsums) > 0) { split(line, f, "  "); sub(/^\.\//, "", f[2]); ref[f[2]] = f[1] }
  while ((getline line < outnames) > 0) present[line] = 1
  while ((getline line < claims) > 0) { split(line, f, "\t"); claimant_of[f[2]] = f[1] }
}
{ members[$2] = members[$2] " " $3; count[$2]++; group_of[$1] = $2; reference_of[$1] = $3 }
END {
  bad = 0
  for (refused in claimant_of) {
    claimant = claimant_of[refused]
    if (group_of[refused] != group_of[claimant] || claimant in claimant_of || refused == claimant) {
      print "collision report out of its group: " refused " refused for " claimant; bad++
    }
    claimant_in[group_of[refused]] = claimant; refused_in[group_of[refused]]++
  }
  expected["lists"] = 1
  if (out["lists"] != ref["unique"]) { print "wrong output: lists"; bad++ }
  for (name in count) {
    expected[name] = 1
    if (!(name in out)) { print "missing output: " name; bad++; continue }
    n = count[name]
    if (n == 1 && (out[name] != ref[substr(members[name], 2)] || name in refused_in)) {
      print "wrong output: " name; bad++
    }
    if (n > 1) {
      collisions++
      if (refused_in[name] != n - 1) { print "group " name ": " refused_in[name] + 0 " READMEs refused, not " n - 1; bad++ }
      else if (out[name] != ref[reference_of[claimant_in[name]]]) { print "colliding output is not its claimant'"'"'s: " name; bad++ }
    }
  }
  for (name in present) if (!(name in expected)) { print "unexpected entry in the output directory: " name; bad++ }
  printf "outputs: %d (%d of them colliding groups), problems: %d\n", length(present), collisions, bad
  exit (bad > 0)
}' "$work/manifest"

echo "== $sample READMEs rendered alone"
mismatches=0
while IFS=$'\t' read -r name out ref; do
  rm -rf "$work/one" "$work/one-out"
  mkdir -p "$work/one/$ref"
  cp "$work/unique/$ref/README.md" "$work/one/$ref/README.md"
  run_velmark "$work/one" -o "$work/one-out" 2>/dev/null
  cmp -s "$work/one-out/$ref" "$work/ref/$ref" || { echo "differs when rendered alone: $name"; mismatches=$((mismatches + 1)); }
done < <(awk -v step=$((directories / sample)) 'NR % step == 1' "$work/manifest")
[ "$mismatches" -eq 0 ] || exit 1

echo "load: $directories READMEs, wall time $wall, peak memory $((peak_kb / 1024)) MiB"
[ $((peak_kb / 1024)) -le "$max_peak_mib" ] || { echo "load_test: peak memory above $max_peak_mib MiB" >&2; exit 1; }
