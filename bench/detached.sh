#!/usr/bin/env bash
# Times a batch run with no terminal against the same run under a pseudo-terminal.
#
#   bench/detached.sh [-n READMES] [-r ROUNDS] [-b BINARY] [TREE]
#
# Builds velmark in Release (build-compare/) unless BINARY is given, then makes the
# tree of compare.sh (READMES READMEs, default 2000) or uses TREE as it is. Each
# round runs, one after the other:
#
#   pty        the tree under a 100-column, 40-row pseudo-terminal
#   detached   the tree in a new session with no controlling terminal
#              (setsid -w), all three streams redirected, so the width comes from
#              "tput" with TERM=xterm-256color COLUMNS=100 LINES=40
#
# ROUNDS rounds (default 7) give the median wall time of each. Then the outputs of
# the two are compared byte for byte, and one more detached run, with a "tput"
# first on PATH that logs each start and then runs the system's, counts how often
# "tput" starts in the whole run.
#
# Targets: detached at most 1.15 times the pty run's time; outputs identical;
# 2 starts of "tput".
set -euo pipefail

readmes=2000
rounds=7
binary=""
while getopts 'n:r:b:h' option; do
  case $option in
    n) readmes=$OPTARG ;;
    r) rounds=$OPTARG ;;
    b) binary=$OPTARG ;;
    *) sed -n '2,20s/^# \{0,1\}//p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
given_tree=${1:-}

root=$(cd "$(dirname "$0")/.." && pwd)

source "$root/bench/batch_common.sh"
make_work_dir
need script bsdutils
need setsid util-linux
need tput ncurses-bin
need bc bc
if [ -n "$binary" ]; then
  velmark=$(realpath "$binary")
  c++ -std=c++20 -O2 -I "$root/bench" "$root/bench/generate_list.cpp" -o "$work/generate_list"
else
  build_velmark
fi

if [ -n "$given_tree" ]; then
  tree=$(cd "$given_tree" && pwd)
else
  tree=$work/tree
  make_batch_tree "$tree" "$readmes"
fi
count=$(find "$tree" -maxdepth 2 -name README.md -type f | wc -l)

export TERM=xterm-256color COLUMNS=100 LINES=40
run_pty() {  # run_pty OUT
  script -qfec "stty cols 100 rows 40; exec '$velmark' '$tree' -o '$1'" /dev/null >/dev/null
}
run_detached() {  # run_detached OUT
  setsid -w "$velmark" "$tree" -o "$1" </dev/null >/dev/null 2>&1
}
seconds_of() {  # seconds_of COMMAND...: the wall time of one run
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

: >"$work/pty-times"
: >"$work/detached-times"
for ((round = 0; round < rounds; round++)); do
  rm -rf "$work/out-pty" "$work/out-detached"
  seconds_of run_pty "$work/out-pty" >>"$work/pty-times"
  seconds_of run_detached "$work/out-detached" >>"$work/detached-times"
done
pty=$(median <"$work/pty-times")
detached=$(median <"$work/detached-times")
ratio=$(echo "$detached / $pty" | bc -l)

if diff -r -q "$work/out-pty" "$work/out-detached" >"$work/differences"; then
  identical=yes
else
  identical="no: $(wc -l <"$work/differences") differences"
fi
outputs=$(find "$work/out-pty" -type f | wc -l)

mkdir -p "$work/bin"
cat >"$work/bin/tput" <<EOF
#!/bin/sh
printf '%s\\n' "\$1" >>'$work/tput-starts'
exec $(command -v tput) "\$@"
EOF
chmod +x "$work/bin/tput"
rm -rf "$work/out-logged"
PATH=$work/bin:$PATH run_detached "$work/out-logged"
starts=$(wc -l <"$work/tput-starts")
diff -r -q "$work/out-pty" "$work/out-logged" >/dev/null || identical="no: the logged run differs"

meets() { [ "$(echo "$1" | bc -l)" -eq 1 ] && echo yes || echo no; }
echo
echo "$count READMEs, $outputs outputs; $(nproc) processors; median of $rounds alternated rounds; $(date -u +%Y-%m-%d)"
echo "pty rounds (s):      $(tr '\n' ' ' <"$work/pty-times" | xargs printf '%.3f ')"
echo "detached rounds (s): $(tr '\n' ' ' <"$work/detached-times" | xargs printf '%.3f ')"
echo
printf '| %-36s | %10s | %10s | %-4s |\n' target measured goal met
printf '|%s|%s|%s|%s|\n' -------------------------------------- -----------: -----------: ------
printf '| %-36s | %10s | %10s | %-4s |\n' "detached / pty ($(printf '%.3f' "$detached") s / $(printf '%.3f' "$pty") s)" \
  "$(printf '%.2fx' "$ratio")" "<= 1.15x" "$(meets "$ratio <= 1.15")"
printf '| %-36s | %10s | %10s | %-4s |\n' "outputs byte for byte" "${identical%%:*}" "yes" \
  "$([ "$identical" = yes ] && echo yes || echo no)"
printf '| %-36s | %10s | %10s | %-4s |\n' "starts of tput in the detached run" "$starts" "2" \
  "$([ "$starts" -eq 2 ] && echo yes || echo no)"
[ "$identical" = yes ] || echo "outputs differ: $identical" >&2
