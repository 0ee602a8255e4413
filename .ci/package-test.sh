#!/usr/bin/env bash
# Builds the Debian packages, velmark and velmark-dev, installs them on this machine
# with dpkg, checks what they installed (binary, conversion of the sample lists, man
# page, bash completion; header, library and package files, with a program built
# against them) and removes them again. Runs as root, without questions; exits non-zero on the first
# failed check. The build tree is build-package/ unless BUILD_DIR says otherwise.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build=${BUILD_DIR:-$src/build-package}

step() { printf '\n== %s\n' "$*"; }
ok() { printf '   ok: %s\n' "$*"; }
fail() {
  printf '   FAILED: %s\n' "$*" >&2
  exit 1
}

[ "$(id -u)" -eq 0 ] || fail "must run as root: the package is installed into this machine"

tmp=$(mktemp -d)
installed=
cleanup() {
  if [ -n "$installed" ]; then dpkg -r velmark-dev velmark >/dev/null 2>&1 || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT

step "tools"
have() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
need=()
have cmake || need+=(cmake)
have ninja || need+=(ninja-build)
have g++ || need+=(g++)
have dpkg-shlibdeps || need+=(dpkg-dev)
have groff || need+=(groff-base)
have pkg-config || need+=(pkg-config)
have man || need+=(man-db)
have_pkg bash-completion || need+=(bash-completion)
if [ ${#need[@]} -gt 0 ]; then
  echo "   installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
ok "cmake, ninja, g++, dpkg-shlibdeps, groff, pkg-config, man, bash-completion"

step "man page source renders without warnings"
warnings=$(groff -man -Tutf8 -ww -z doc/velmark.1 2>&1)
[ -z "$warnings" ] || fail "groff warns about doc/velmark.1:
$warnings"
ok "groff -man -Tutf8 -ww doc/velmark.1"

step "Release build and Debian packages"
log=$tmp/build.log
if ! {
  cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMARK_TESTS=OFF &&
    cmake --build "$build" &&
    rm -rf "$build/packages" &&
    cpack --config "$build/CPackConfig.cmake" -G DEB -B "$build/packages"
} >"$log" 2>&1; then
  cat "$log" >&2
  fail "building the packages"
fi
deb=$(ls "$build"/packages/velmark_*.deb)
dev_deb=$(ls "$build"/packages/velmark-dev_*.deb)
ok "built $(basename "$deb") and $(basename "$dev_deb")"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = velmark ] || fail "Package is '$(field Package)', not velmark"
[ "$(field Version)" = 0.1.0 ] || fail "Version is '$(field Version)', not 0.1.0"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)', not utils"
[ -n "$(field Maintainer)" ] || fail "no Maintainer"
[ -n "$(field Description)" ] || fail "no Description"
case "$(field Depends)" in
  *libc6*) ;;
  *) fail "Depends '$(field Depends)' does not name libc6: shared library dependencies were not computed" ;;
esac
ok "Package velmark, Version 0.1.0, Section utils, Depends: $(field Depends)"

contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/velmark ./usr/share/man/man1/velmark.1 \
  ./usr/share/bash-completion/completions/velmark \
  ./usr/share/zsh/site-functions/_velmark \
  ./usr/share/fish/vendor_completions.d/velmark.fish; do
  grep -q " $path\$" <<<"$contents" || fail "package lacks $path"
done
ok "package holds the binary, the man page and the bash, zsh and fish completions"

[ "$(dpkg-deb -f "$dev_deb" Package)" = velmark-dev ] || fail "the development package is not named velmark-dev"
[ "$(dpkg-deb -f "$dev_deb" Section)" = libdevel ] || fail "velmark-dev is not in section libdevel"
dev_contents=$(dpkg-deb -c "$dev_deb")
for path in ./usr/include/velmark/velmark.h ./usr/lib/libvelmark.a ./usr/lib/pkgconfig/velmark.pc \
  ./usr/lib/cmake/velmark/velmarkConfig.cmake ./usr/lib/cmake/velmark/velmarkConfigVersion.cmake \
  ./usr/lib/cmake/velmark/velmarkTargets.cmake; do
  grep -q " $path\$" <<<"$dev_contents" || fail "velmark-dev lacks $path"
done
grep -q "/usr/bin/" <<<"$dev_contents" && fail "velmark-dev holds a program"
grep -q "/include/" <<<"$contents" && fail "the velmark package holds a header"
ok "velmark-dev holds the header, the static library, the CMake package and the pkg-config file"

step "install with dpkg -i"
# Slim images tell dpkg to leave out manual pages; let this package's page through.
include=()
if grep -qs '^path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
  echo "   this machine's dpkg leaves out /usr/share/man: letting velmark's page through"
  include=(--path-include='/usr/share/man/man1/velmark.1*')
fi
installed=yes
dpkg "${include[@]}" -i "$deb" "$dev_deb" >/dev/null
for package in velmark velmark-dev; do
  dpkg-query -W -f='${Status}' $package | grep -q 'install ok installed' || fail "dpkg does not list $package as installed"
done
ok "velmark and velmark-dev installed"

step "installed binary"
[ -x /usr/bin/velmark ] || fail "/usr/bin/velmark missing"
version=$(/usr/bin/velmark --version)
[ "$version" = "velmark 0.1.0" ] || fail "velmark --version printed '$version'"
ok "velmark --version prints 'velmark 0.1.0'"

step "convert the sample lists"
input=$src/examples
if ! compgen -G "$input/*/README.md" >/dev/null && [ ! -e "$input/README.md" ]; then
  input=$tmp/lists
  mkdir -p "$input/awesome-sample"
  printf '# Sample\n\n- **one** item\n- [two](https://example.org)\n' >"$input/awesome-sample/README.md"
fi
expected=()
for readme in "$input"/README.md "$input"/*/README.md "$input"/*/*/README.md; do
  [ -f "$readme" ] || continue
  name=$(basename "$(dirname "$readme")")
  name=${name//awesome/}
  expected+=("${name//-/}")
done
/usr/bin/velmark "$input" -o "$tmp/out" </dev/null || fail "velmark exited with status $?"
for name in "${expected[@]}"; do
  [ -s "$tmp/out/$name" ] || fail "no output file '$name' for the README of that directory"
  grep -q $'\e\\[' "$tmp/out/$name" || fail "output file '$name' holds no SGR escape sequence"
done
ok "${#expected[@]} styled output files: ${expected[*]}"

step "a program built against velmark-dev"
if ! {
  cmake -S "$src/examples/embed" -B "$tmp/embed" -G Ninja && cmake --build "$tmp/embed"
} >"$tmp/embed.log" 2>&1; then
  cat "$tmp/embed.log" >&2
  fail "building examples/embed with find_package(velmark 0.1) against the installed package"
fi
ok "examples/embed built with find_package(velmark 0.1) from /usr"
printf '# Title\n\n- [one](https://example.org) <b>two</b>\n' >"$tmp/sample.md"
"$tmp/embed/velmark-embed" --width 30 "$tmp/sample.md" >"$tmp/embed.out" </dev/null || fail "velmark-embed failed"
grep -q $'\e\\[' "$tmp/embed.out" || fail "velmark-embed wrote no SGR escape sequence"
grep -q "<b>" "$tmp/embed.out" && fail "velmark-embed did not remove the tag"
ok "velmark-embed renders a README"
# shellcheck disable=SC2046
g++ -std=c++20 -o "$tmp/embed-pc" "$src/examples/embed/main.cpp" $(pkg-config --cflags --libs velmark) ||
  fail "building examples/embed with pkg-config --cflags --libs velmark"
"$tmp/embed-pc" --width 30 "$tmp/sample.md" </dev/null | cmp -s - "$tmp/embed.out" || fail "the pkg-config build renders differently"
ok "pkg-config --cflags --libs velmark builds the same program"

step "man page"
page=$(man -w velmark 2>/dev/null) || fail "man -w velmark finds no page"
ok "man -w velmark: $page"
case "$page" in
  *.gz) warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1) ;;
  *) warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1) ;;
esac
[ -z "$warnings" ] || fail "groff warns about the installed page:
$warnings"
MANWIDTH=80 man -P cat velmark 2>/dev/null | grep -q 'output\-dir' || fail "man velmark does not show the options"
ok "installed page renders without warnings"

step "bash completion"
mkdir -p "$tmp/complete/outdir-one"
# shellcheck disable=SC2016
result=$(cd "$tmp/complete" && bash --norc --noprofile -c '
  source /usr/share/bash-completion/bash_completion
  # The way an interactive shell finds the completion: loaded on first use.
  if declare -F __load_completion >/dev/null; then __load_completion velmark; fi
  complete -p velmark >/dev/null 2>&1 || source /usr/share/bash-completion/completions/velmark
  func=$(complete -p velmark | sed -n "s/.*-F \([^ ]*\).*/\1/p")
  try() {
    COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; COMPREPLY=()
    "$func" velmark "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    echo "${COMPREPLY[*]}"
  }
  try velmark --out
  try velmark -o outdir
  try velmark outd
')
{ read -r long; read -r output; read -r input; } <<<"$result"
[ "$long" = "--output-dir" ] || fail "'velmark --out' completes to '$long', not '--output-dir'"
ok "'velmark --out<TAB>' gives --output-dir"
[ "$output" = "outdir-one" ] || fail "'velmark -o outdir' completes to '$output', not the directory outdir-one"
ok "'velmark -o outdir<TAB>' gives the directory outdir-one"
[ "$input" = "outdir-one" ] || fail "'velmark outd' completes to '$input', not the directory outdir-one"
ok "'velmark outd<TAB>' gives the directory outdir-one"

step "remove with dpkg -r"
dpkg -r velmark-dev velmark >/dev/null
installed=
[ ! -e /usr/bin/velmark ] || fail "/usr/bin/velmark is still there"
[ ! -e /usr/share/bash-completion/completions/velmark ] || fail "the bash completion is still there"
[ -z "$(ls /usr/share/man/man1/velmark.1* 2>/dev/null)" ] || fail "the man page is still there"
[ ! -e /usr/include/velmark/velmark.h ] || fail "the header is still there"
[ ! -e /usr/lib/libvelmark.a ] || fail "the library is still there"
ok "binary, man page, completion, header and library are gone"

printf '\npackage test passed\n'
