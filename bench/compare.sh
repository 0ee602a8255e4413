#!/usr/bin/env bash
# Compares a batch run of velmark with other Markdown renderers and with a plain copy.
#
#   bench/compare.sh [-n READMES] [-r ROUNDS] [-c CORPUS] [TREE]
#
# Builds velmark in Release (build-compare/), then either makes a tree of READMES
# READMEs (default 2000: copies of the bundled examples and of generated list
# documents, one per directory) or uses TREE as it is. Each command runs ROUNDS
# times (default 5); the table shows the median wall time, input megabytes per
# second, the largest peak resident memory, and the time as a multiple of velmark's
# on all cores under a pseudo-terminal:
#
#   velmark (pty)        the whole tree, width from a 100-column pseudo-terminal
#   velmark (detached)   no terminal, all three streams redirected: the width comes
#                        from "tput" (TERM=xterm-256color COLUMNS=100 LINES=40),
#                        started twice for the whole run
#   velmark (1 cpu)      under the pseudo-terminal, pinned to one processor
#   lowdown -Tterm       once per file, one after another
#   cmark                to HTML, once per file, one after another
#   cp -r (its output)   the tree velmark writes copied, as the floor
#
# A second table compares the renderers on one document, all READMEs joined, so
# that start-up costs drop out: velmark on one processor under the
# pseudo-terminal, lowdown -Tterm and cmark.
#
# A third table checks the performance targets, each a row with its ratio:
#   - the large document (the sample corpus, CORPUS, default ../shared/corpus,
#     joined 8 times: about 40 MB), one processor: md4c's HTML renderer (a small
#     driver over the distribution's libmd4c-html) against velmark (goal: 1.5
#     times as long), cmark (goal: 3.5 times as long), velmark against the I/O
#     floor, a program that reads the input and writes as many bytes as velmark's
#     output 64 KiB at a time (goal: at most 2 times; beside it, the ratio to
#     that floor which md4c's goal asks of velmark), peak resident memory
#     against the input (goal: at most 1.5 times), and instructions per input
#     byte counted by callgrind on the corpus once (goal: at most 25; needs
#     valgrind);
#   - pathological documents of 8 MB (one row of 8 Mi empty cells, lines of a
#     lone "|", short table rows, one very wide table, empty lines, deep
#     emphasis, one long word, tags), each against a
#     list document of its size: time per byte with the start-up of a run taken
#     off (goal: within 2 times), beside it the time of only writing as many
#     bytes as velmark wrote for it, against the same list document (a bound no
#     converter writing that output can beat), and peak memory
#     against the input (goal: at most 3 times; 32 bytes a cell for the row of
#     8 Mi empty cells);
#   - the batch run under the pseudo-terminal against cp -r of the tree it writes
#     (goal: at most 1.2);
#   - the batch run with no terminal against the one under the pseudo-terminal
#     (goal: at most 1.15); bench/detached.sh times that pair alone, alternated,
#     and checks the outputs and the launches of "tput".
#
# The work directory is made in TMPDIR, by default /dev/shm where it exists, so
# that the disk's write-back does not decide the times; the output of velmark is
# several times the size of its input.
#
# Missing tools (lowdown, cmark, GNU time, script, setsid, taskset) are installed
# from the distribution's packages.
set -euo pipefail

readmes=2000
rounds=5
corpus=""
while getopts 'n:r:c:h' option; do
  case $option in
    n) readmes=$OPTARG ;;
    r) rounds=$OPTARG ;;
    c) corpus=$OPTARG ;;
    *) sed -n '2,20s/^# \{0,1\}//p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
given_tree=${1:-}

root=$(cd "$(dirname "$0")/.." && pwd)
[ -n "$corpus" ] || corpus=$root/../shared/corpus

source "$root/bench/batch_common.sh"
make_work_dir
need lowdown lowdown
need cmark cmark
[ -x /usr/bin/time ] || need /usr/bin/time time
need script bsdutils
need setsid util-linux
need taskset util-linux
need bc bc
need pkg-config pkg-config
# The HTML renderer's headers and the parser's pkg-config file come with
# libmd4c-dev, which libmd4c-html0-dev does not pull in.
for package in libmd4c-dev libmd4c-html0-dev; do
  dpkg-query -W -f='${Status}' $package 2>/dev/null | grep -q 'install ok installed' ||
    { echo "installing $package" >&2; apt-get install -y $package >/dev/null; }
done
build_velmark
cc -O2 $(pkg-config --cflags md4c-html) "$root/bench/md4c_html_driver.c" $(pkg-config --libs md4c-html) \
  -o "$work/md4c_html_driver"
cc -O2 "$root/bench/io_floor.c" -o "$work/io_floor"

if [ -n "$given_tree" ]; then
  tree=$(cd "$given_tree" && pwd)
else
  tree=$work/tree
  make_batch_tree "$tree" "$readmes"
fi

# The READMEs velmark selects: depth 0 to 2 below the tree.
find "$tree" -maxdepth 2 -name README.md -type f -print0 | sort -z >"$work/files"
count=$(tr -cd '\0' <"$work/files" | wc -c)
bytes=$(xargs -0 cat <"$work/files" | wc -c)
largest=$(xargs -0 stat -c %s <"$work/files" | sort -n | tail -1)
[ "$count" -gt 0 ] || { echo "no README.md in $tree" >&2; exit 1; }

cat >"$work/each.sh" <<'EOF'
# each.sh OUT COMMAND...: runs COMMAND FILE for every listed README, output to OUT/N.
out=$1; shift
i=0
while IFS= read -r -d '' file; do
  "$@" "$file" >"$out/$i"
  i=$((i + 1))
done <"$FILES"
EOF
export FILES=$work/files

# Runs the shell command $1 $rounds times; sets run_seconds (median) and run_peak
# (largest, KiB). The command writes into $work/out, removed before each round.
measure() {
  : >"$work/times"
  : >"$work/peaks"
  for ((round = 0; round < rounds; round++)); do
    rm -rf "$work/out"
    [ "$2" = dir ] && mkdir -p "$work/out"
    sync
    start=$(date +%s.%N)
    /usr/bin/time -f %M -o "$work/peak" bash -c "$1"
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l >>"$work/times"
    cat "$work/peak" >>"$work/peaks"
  done
  run_seconds=$(median <"$work/times")
  run_peak=$(sort -n "$work/peaks" | tail -1)
}

row() {  # row NAME SECONDS PEAK_KIB BYTES BASE_SECONDS
  printf '| %-20s | %9.3f | %9.1f | %12.1f | %11.2fx |\n' "$1" "$2" "$(echo "$4 / $2 / 1000000" | bc -l)" \
    "$(echo "$3 / 1024" | bc -l)" "$(echo "$2 / $5" | bc -l)"
}

header() {
  printf '| %-20s | %9s | %9s | %12s | %12s |\n' command seconds "MB/s" "peak MiB" "vs velmark"
  printf '|%s|%s|%s|%s|%s|\n' ---------------------- ----------: ----------: -------------: -------------:
}

names=("velmark (pty)" "velmark (detached)" "velmark (1 cpu)" "lowdown -Tterm" "cmark" "cp -r (its output)")
command_of() {  # the shell command of entry $1, writing into $work/out
  local in_pty="stty cols 100 rows 40; exec"
  case $1 in
    0) echo "script -qfec \"$in_pty '$velmark' '$tree' -o '$work/out'\" /dev/null >/dev/null" ;;
    1) echo "TERM=xterm-256color COLUMNS=100 LINES=40 setsid -w '$velmark' '$tree' -o '$work/out' </dev/null >/dev/null 2>&1" ;;
    2) echo "script -qfec \"$in_pty taskset -c 0 '$velmark' '$tree' -o '$work/out'\" /dev/null >/dev/null" ;;
    3) echo "bash '$work/each.sh' '$work/out' lowdown -Tterm" ;;
    4) echo "bash '$work/each.sh' '$work/out' cmark" ;;
    5) echo "cp -r '$work/velmark-out' '$work/out'" ;;
  esac
}

# The floor of a batch run: copying the tree velmark writes, several times the
# size of its input.
script -qfec "stty cols 100 rows 40; exec '$velmark' '$tree' -o '$work/velmark-out'" /dev/null >/dev/null

declare -a seconds memory
for index in "${!names[@]}"; do
  kind=tree
  [ "$index" -ge 3 ] && [ "$index" -le 4 ] && kind=dir
  measure "$(command_of "$index")" "$kind"
  seconds[index]=$run_seconds
  memory[index]=$run_peak
  echo "${names[index]}: ${seconds[index]} s" >&2
done

# One document: every README joined.
mkdir -p "$work/one/all"
xargs -0 cat <"$work/files" >"$work/one/all/README.md"
one=$work/one/all/README.md
one_names=("velmark (1 cpu)" "lowdown -Tterm" "cmark")
one_commands=(
  "script -qfec \"stty cols 100 rows 40; exec taskset -c 0 '$velmark' '$work/one' -o '$work/out'\" /dev/null >/dev/null"
  "lowdown -Tterm '$one' >'$work/out/one'"
  "cmark '$one' >'$work/out/one'"
)
declare -a one_seconds one_memory
for index in "${!one_names[@]}"; do
  kind=dir
  [ "$index" -eq 0 ] && kind=tree
  measure "${one_commands[index]}" "$kind"
  one_seconds[index]=$run_seconds
  one_memory[index]=$run_peak
  echo "one document, ${one_names[index]}: $run_seconds s" >&2
done

echo
echo "$count READMEs, $(echo "scale=1; $bytes / 1000000" | bc) MB, largest $(echo "scale=2; $largest / 1048576" | bc) MiB;" \
  "$(nproc) processors; median of $rounds rounds; $(date -u +%Y-%m-%d)"
echo
header
for index in "${!names[@]}"; do
  row "${names[index]}" "${seconds[index]}" "${memory[index]}" "$bytes" "${seconds[0]}"
done
echo
echo "One document of $(echo "scale=1; $bytes / 1000000" | bc) MB, all READMEs joined:"
echo
header
for index in "${!one_names[@]}"; do
  row "${one_names[index]}" "${one_seconds[index]}" "${one_memory[index]}" "$bytes" "${one_seconds[0]}"
done
echo
echo "memory bound for velmark: 3 x largest README + 16 MiB x $(nproc) workers =" \
  "$(echo "scale=1; (3 * $largest + 16 * 1048576 * $(nproc)) / 1048576" | bc) MiB"

# The targets.
target_row() {  # target_row NAME MEASURED GOAL MET
  printf '| %-44s | %10s | %10s | %-4s |\n' "$1" "$2" "$3" "$4"
}
meets() { [ "$(echo "$1" | bc -l)" -eq 1 ] && echo yes || echo no; }
echo
echo "Targets:"
echo
printf '| %-44s | %10s | %10s | %-4s |\n' target measured goal met
printf '|%s|%s|%s|%s|\n' ---------------------------------------------- ------------: ------------: ------
# Runs velmark on the one README in the directory $1, on one processor under a
# 100-column pseudo-terminal, output to $work/out; sets one_run_seconds (median)
# and one_run_peak (largest, KiB).
time_one() {
  : >"$work/one-times"
  : >"$work/one-peaks"
  for ((round = 0; round < rounds; round++)); do
    rm -rf "$work/out"
    start=$(date +%s.%N)
    /usr/bin/time -f %M -o "$work/peak" script -qfec \
      "stty cols 100 rows 40; exec taskset -c 0 '$velmark' '$1' -o '$work/out'" /dev/null >/dev/null
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l >>"$work/one-times"
    cat "$work/peak" >>"$work/one-peaks"
  done
  one_run_seconds=$(median <"$work/one-times")
  one_run_peak=$(sort -n "$work/one-peaks" | tail -1)
}
# Times the shell command $1 on one processor, $rounds times; sets peer_seconds.
time_peer() {
  : >"$work/peer-times"
  for ((round = 0; round < rounds; round++)); do
    start=$(date +%s.%N)
    taskset -c 0 bash -c "$1"
    end=$(date +%s.%N)
    echo "$end - $start" | bc -l >>"$work/peer-times"
  done
  peer_seconds=$(median <"$work/peer-times")
}
if [ -d "$corpus" ]; then
  mkdir -p "$work/big/doc" "$work/corpus-once/doc"
  find "$corpus" -name README.md -type f -print0 | sort -z | xargs -0 cat >"$work/corpus-once/doc/README.md"
  for round in 1 2 3 4 5 6 7 8; do cat "$work/corpus-once/doc/README.md"; done >"$work/big/doc/README.md"
  big=$work/big/doc/README.md
  big_bytes=$(stat -c %s "$big")
  time_one "$work/big"
  velmark_big=$one_run_seconds
  velmark_big_peak=$one_run_peak
  output_bytes=$(stat -c %s "$work/out/doc")
  # The peers on the same document, one processor: md4c's HTML renderer through a
  # small driver over the distribution's library, cmark, and the floor: a program
  # that reads the input and writes as many bytes as velmark's output.
  time_peer "'$work/md4c_html_driver' '$big' >'$work/peer.out'"
  md4c_big=$peer_seconds
  time_peer "cmark '$big' >'$work/peer.out'"
  cmark_big=$peer_seconds
  time_peer "'$work/io_floor' '$big' $output_bytes '$work/peer.out'"
  floor_big=$peer_seconds
  rm -f "$work/peer.out"
  ratio=$(echo "$md4c_big / $velmark_big" | bc -l)
  target_row "40 MB document, 1 cpu: md4c HTML / velmark" "$(printf '%.2fx' "$ratio")" ">= 1.5x" "$(meets "$ratio >= 1.5")"
  ratio=$(echo "$cmark_big / $velmark_big" | bc -l)
  target_row "40 MB document, 1 cpu: cmark / velmark" "$(printf '%.2fx' "$ratio")" ">= 3.5x" "$(meets "$ratio >= 3.5")"
  ratio=$(echo "$velmark_big / $floor_big" | bc -l)
  target_row "40 MB document, 1 cpu: velmark / I/O floor" "$(printf '%.2fx' "$ratio")" "<= 2x" "$(meets "$ratio <= 2")"
  # The md4c goal as a multiple of the floor: how close to only reading and
  # writing velmark must come to be 1.5 times as fast as md4c.
  ratio=$(echo "$md4c_big / 1.5 / $floor_big" | bc -l)
  target_row "  velmark / I/O floor that md4c >= 1.5x asks" "$(printf '%.2fx' "$ratio")" "(bound)" ""
  # The peak is of the velmark process under script; the pseudo-terminal adds little.
  resident=$(echo "$velmark_big_peak * 1024 / $big_bytes" | bc -l)
  target_row "40 MB document: peak resident / input" "$(printf '%.2fx' "$resident")" "<= 1.5x" "$(meets "$resident <= 1.5")"
  if command -v valgrind >/dev/null 2>&1; then
    rm -rf "$work/out"
    instructions=$(script -qfec "stty cols 100 rows 40; exec valgrind --tool=callgrind \
      --callgrind-out-file='$work/callgrind.out' '$velmark' '$work/corpus-once' -o '$work/out'" /dev/null 2>&1 |
      sed -n 's/.*Collected : \([0-9]*\).*/\1/p' | tail -1)
    per_byte=$(echo "$instructions / $(stat -c %s "$work/corpus-once/doc/README.md")" | bc -l)
    target_row "corpus once: instructions per input byte" "$(printf '%.1f' "$per_byte")" "<= 25" "$(meets "$per_byte <= 25")"
  fi
else
  echo "(no corpus at $corpus: the large-document rows are left out)"
fi
# Pathological documents of 8 MB against a list document of the same size, at 100
# columns: time per byte with the start-up of a run taken off, and peak memory
# against the input.
hostile_size=8388608
make_hostile() {  # make_hostile KIND FILE
  case $1 in
    pipes) head -c $hostile_size /dev/zero | tr '\0' '|' ;;
    bar-lines) yes '|' ;;
    short-rows) yes '|a|' | head -c $hostile_size ;;
    wide-table) # 100,000 columns: a header, its separator, then rows to the size.
      row=$(yes ' name |' | head -n 100000 | tr -d '\n')
      printf '|%s\n|%s\n' "$row" "$(yes -- '---|' | head -n 100000 | tr -d '\n')"
      while true; do printf '|%s\n' "$row"; done ;;
    empty) head -c $hostile_size /dev/zero | tr '\0' '\n' ;;
    emphasis) head -c $hostile_size /dev/zero | tr '\0' '*' | fold -w 4096 ;;
    long-word) head -c $hostile_size /dev/zero | tr '\0' 'w' ;;
    tags) yes '<a href="x">[link]</a> <b>' | head -c $hostile_size ;;
  esac | head -c $hostile_size >"$2" || true  # the endless generators end on SIGPIPE
}
mkdir -p "$work/empty-readme/doc"
: >"$work/empty-readme/doc/README.md"
time_one "$work/empty-readme"
start_up=$one_run_seconds
mkdir -p "$work/list-benign/doc"
"$work/generate_list" "$work/list-benign/doc/README.md" "$hostile_size"
truncate -s "$hostile_size" "$work/list-benign/doc/README.md"
time_one "$work/list-benign"
list_seconds=$one_run_seconds
# The start-up of the I/O floor, taken off its times below as velmark's is.
time_peer "'$work/io_floor' '$work/empty-readme/doc/README.md' 0 '$work/peer.out'"
floor_start_up=$peer_seconds
for kind in pipes bar-lines short-rows wide-table empty emphasis long-word tags; do
  mkdir -p "$work/hostile-$kind/doc"
  make_hostile "$kind" "$work/hostile-$kind/doc/README.md"
  time_one "$work/hostile-$kind"
  ratio=$(echo "($one_run_seconds - $start_up) / ($list_seconds - $start_up)" | bc -l)
  target_row "8 MB '$kind' / same-size list, time" "$(printf '%.2fx' "$ratio")" "<= 2x" "$(meets "$ratio <= 2")"
  # What the document's output alone costs: writing as many bytes as velmark
  # wrote for it, 64 KiB at a time, against the same list document. A ratio above
  # the goal here is one that no converter writing these bytes can meet.
  time_peer "'$work/io_floor' '$work/empty-readme/doc/README.md' $(stat -c %s "$work/out/doc") '$work/peer.out'"
  # A few kilobytes of output take less than the start-up's noise: none, not less.
  floor_ratio=$(echo "r = ($peer_seconds - $floor_start_up) / ($list_seconds - $start_up); if (r < 0) r = 0; r" | bc -l)
  target_row "  writing its output alone / same-size list" "$(printf '%.2fx' "$floor_ratio")" "(bound)" ""
  peak=$(echo "$one_run_peak * 1024 / $hostile_size" | bc -l)
  if [ "$kind" = pipes ]; then
    # One row of 8 Mi empty cells, one a byte: the ratio is the peak bytes a cell.
    target_row "8 Mi empty cells: peak bytes a cell" "$(printf '%.1f' "$peak")" "<= 32" "$(meets "$peak <= 32")"
  else
    target_row "8 MB '$kind': peak resident / input" "$(printf '%.2fx' "$peak")" "<= 3x" "$(meets "$peak <= 3")"
  fi
done
batch_ratio=$(echo "${seconds[0]} / ${seconds[5]}" | bc -l)
target_row "batch of $count (pty) / cp -r of its output" "$(printf '%.2fx' "$batch_ratio")" "<= 1.2x" "$(meets "$batch_ratio <= 1.2")"
detached_ratio=$(echo "${seconds[1]} / ${seconds[0]}" | bc -l)
target_row "batch of $count READMEs detached / pty" "$(printf '%.2fx' "$detached_ratio")" "<= 1.15x" "$(meets "$detached_ratio <= 1.15")"
