#!/usr/bin/env bash
# screenshot.sh — renders a sample list with the built velmark at 80 columns, shows
# it with cat in an xterm on a virtual X display and saves a picture of that window.
#
#   tools/screenshot.sh [BUILD_DIR [EXAMPLE_DIR [PICTURE]]]
#
# BUILD_DIR defaults to build/, EXAMPLE_DIR to examples/awesome-cooking (or a small
# list of its own when examples/ holds none), PICTURE to docs/velmark.png.
# Installs Xvfb, xterm, ImageMagick and fonts from Debian's packages when missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
example=${2:-examples/awesome-cooking}
picture=${3:-docs/velmark.png}
columns=80
max_rows=60

velmark=$build/velmark
[ -x "$velmark" ] || {
  echo "screenshot.sh: no velmark binary in $build; build it first" >&2
  exit 1
}

have() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
need=()
have Xvfb || need+=(xvfb)
have xterm || need+=(xterm)
have import || need+=(imagemagick)
have xwininfo || need+=(x11-utils)
have_pkg fonts-dejavu-core || need+=(fonts-dejavu-core)
have_pkg fonts-noto-cjk || need+=(fonts-noto-cjk)
if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

tmp=$(mktemp -d)
xvfb_pid=
xterm_pid=
cleanup() {
  [ -z "$xterm_pid" ] || kill "$xterm_pid" 2>/dev/null || true
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# The sample: a bundled list, or a small one of our own.
if [ ! -f "$example/README.md" ]; then
  example=$tmp/awesome-sample
  mkdir -p "$example"
  cat >"$example/README.md" <<'EOF'
# Awesome Sample [![Awesome](badge.svg)](https://example.org)

> A short list to show what **velmark** does with a README.

## Contents

- [Tools](#tools)
- [Reading](#reading)

## Tools

- [less](https://example.org/less) - A pager that shows `less -R` colours.
- [tput](https://example.org/tput) - Asks the terminal for its *size*.
- ~~[old](https://example.org/old)~~ - Gone.

## Reading

| Name | Kind | Note |
|:-----|:----:|-----:|
| Guide | text | long reads |
| Cards | pictures | short |

---

    velmark lists -o out && less -R out/sample
EOF
fi
name=$(basename "$example")
name=${name//awesome/}
name=${name//-/}

# Lay it out to a fixed width: no controlling terminal (setsid), standard input and
# output not a terminal, and a tput first on PATH that answers for the size.
mkdir -p "$tmp/bin" "$tmp/out"
printf '#!/bin/sh\ncase "$1" in cols) echo %d;; lines) echo 24;; esac\n' "$columns" >"$tmp/bin/tput"
chmod +x "$tmp/bin/tput"
PATH=$tmp/bin:$PATH setsid -w "$velmark" "$example" -o "$tmp/out" </dev/null >"$tmp/velmark.log" 2>&1
text=$tmp/out/$name
[ -s "$text" ] || {
  echo "screenshot.sh: velmark wrote no $text" >&2
  cat "$tmp/velmark.log" >&2
  exit 1
}

lines=$(wc -l <"$text")
rows=$((lines < max_rows ? lines + 1 : max_rows))

# A virtual display of our own.
display=99
while [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1400x1200x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=:$display
for _ in $(seq 50); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

# The terminal: cat the file (its first screenful), hide the cursor, stay open.
LC_ALL=C.UTF-8 xterm -geometry "${columns}x${rows}+0+0" -u8 \
  -fa 'DejaVu Sans Mono' -fd 'Noto Sans Mono CJK JP' -fs 11 \
  -bg '#1d1f21' -fg '#d8d8d8' -b 8 +sb -xrm 'XTerm*cursorBlink: false' \
  -xrm 'XTerm*allowBoldFonts: true' -title velmark \
  -e sh -c 'echo "$WINDOWID" >"$1"; printf "\033[?25l"; head -n "$2" "$3"; printf "\033[?25l"; exec sleep 600' \
  sh "$tmp/window" "$((rows - 1))" "$text" &
xterm_pid=$!
for _ in $(seq 100); do [ -s "$tmp/window" ] && break; sleep 0.1; done
[ -s "$tmp/window" ] || {
  echo "screenshot.sh: xterm did not start" >&2
  exit 1
}
sleep 1.5

mkdir -p "$(dirname "$picture")"
import -display "$DISPLAY" -window "$(cat "$tmp/window")" -strip "$tmp/shot.png"
mv "$tmp/shot.png" "$picture"
echo "wrote $picture (${columns} columns, $((rows - 1)) of $lines lines of $name)"
