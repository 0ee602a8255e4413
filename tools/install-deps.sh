#!/usr/bin/env bash
# install-deps.sh — installs, from Debian's packages, whatever building and testing
# velmark needs and this machine lacks. Does nothing when everything is present.
set -euo pipefail

need=()
have() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }

have cmake || need+=(cmake)
have ninja || need+=(ninja-build)
have g++ || need+=(g++)
have clang++ || need+=(clang)
have tmux || need+=(tmux)
have script || need+=(bsdutils)
[ -x /usr/bin/time ] || need+=(time)
have setpriv || need+=(util-linux)
have prlimit || need+=(util-linux)
have git || need+=(git)
have tput || need+=(ncurses-bin)
have_pkg libgtest-dev || need+=(libgtest-dev)
have_pkg libgmock-dev || need+=(libgmock-dev)
have_pkg libbenchmark-dev || need+=(libbenchmark-dev)
have_pkg libclang-rt-14-dev || need+=(libclang-rt-14-dev)

if [ ${#need[@]} -gt 0 ]; then
  echo "installing: ${need[*]}"
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq "${need[@]}"
fi
