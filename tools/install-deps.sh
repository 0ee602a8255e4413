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
have clang-format || need+=(clang-format)
have tmux || need+=(tmux)
have script || need+=(bsdutils)
[ -x /usr/bin/time ] || need+=(time)
have setpriv || need+=(util-linux)
have prlimit || need+=(util-linux)
have git || need+=(git)
have tput || need+=(ncurses-bin)
have pkg-config || need+=(pkg-config)
have zsh || need+=(zsh)
have fish || need+=(fish)
have lintian || need+=(lintian)
# The fault tests' filesystems from image files: exFAT through FUSE (it folds
# case), ext4 without d_type on a loop device, or through FUSE where there is none.
[ -x /usr/sbin/mount.exfat-fuse ] || need+=(exfat-fuse)
[ -x /usr/sbin/mkfs.exfat ] || need+=(exfatprogs)
[ -x /usr/sbin/mkfs.ext4 ] || need+=(e2fsprogs)
have fuse2fs || need+=(fuse2fs)
[ -x /usr/sbin/losetup ] || need+=(mount)
have_pkg libgtest-dev || need+=(libgtest-dev)
have_pkg libgmock-dev || need+=(libgmock-dev)
have_pkg libbenchmark-dev || need+=(libbenchmark-dev)

install() {
  echo "installing: $*"
  if [ "$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi
  [ -n "${updated:-}" ] || { $sudo apt-get update -qq && updated=yes; }
  $sudo apt-get install -y -qq "$@"
}

if [ ${#need[@]} -gt 0 ]; then install "${need[@]}"; fi

# clang's sanitizer and libFuzzer runtimes are packaged per major version, so the
# package to ask for is the one of the clang now installed.
runtime=libclang-rt-$(clang++ -dumpversion | cut -d. -f1)-dev
have_pkg "$runtime" || install "$runtime"
