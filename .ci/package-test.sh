#!/usr/bin/env bash
# Builds the Debian packages twice: from the static build (velmark and velmark-dev)
# and from the shared build (velmark, velmark-dev and libvelmark0.1). For each, it
# runs lintian on the packages, installs them on this machine with dpkg, checks what
# they installed (binary, conversion of the sample lists, man page, bash completion;
# header, library and package files, with a program built against them) and
# removes them again. Runs as root, without questions; exits non-zero on the first
# failed check. The build trees are build-package/static and build-package/shared
# unless BUILD_DIR names another directory than build-package.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
build_root=${BUILD_DIR:-$src/build-package}
arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
libdir=/usr/lib/$arch
# The version the packages must carry: the project's own, from its CMakeLists.txt.
version=$(sed -n 's/^project(velmark VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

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
  if [ -n "$installed" ]; then dpkg -r velmark-dev velmark libvelmark0.1 >/dev/null 2>&1 || true; fi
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
have lintian || need+=(lintian)
have_pkg bash-completion || need+=(bash-completion)
if [ ${#need[@]} -gt 0 ]; then
  echo "   installing: ${need[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi
ok "cmake, ninja, g++, dpkg-shlibdeps, groff, pkg-config, man, lintian, bash-completion"

step "man page source renders without warnings"
warnings=$(groff -man -Tutf8 -ww -z docs/velmark.1.in 2>&1)
[ -z "$warnings" ] || fail "groff warns about docs/velmark.1.in:
$warnings"
ok "groff -man -Tutf8 -ww docs/velmark.1.in"

# Builds, checks, installs, uses and removes the packages of one variant ($1:
# static or shared).
test_variant() {
  local variant=$1 shared=OFF
  [ "$variant" = shared ] && shared=ON
  local build=$build_root/$variant
  local packages=(velmark velmark-dev)
  [ "$variant" = shared ] && packages+=(libvelmark0.1)

  step "$variant: Release build and Debian packages"
  local log=$tmp/build-$variant.log
  if ! {
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMARK_TESTS=OFF \
      -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_SHARED_LIBS=$shared &&
      cmake --build "$build" &&
      rm -rf "$build/packages" &&
      cpack --config "$build/CPackConfig.cmake" -G DEB -B "$build/packages"
  } >"$log" 2>&1; then
    cat "$log" >&2
    fail "building the $variant packages"
  fi
  grep -i 'CPack.*warning' "$log" && fail "CPack warns while building the $variant packages"
  local debs=() package
  for package in "${packages[@]}"; do
    debs+=("$(ls "$build/packages/${package}_"*.deb)")
  done
  [ "$(ls "$build"/packages/*.deb | wc -l)" -eq ${#packages[@]} ] ||
    fail "cpack built other packages than ${packages[*]}: $(ls "$build"/packages/*.deb)"
  local deb=${debs[0]} dev_deb=${debs[1]} lib_deb=${debs[2]:-}
  ok "built $(cd "$build/packages" && echo *.deb)"

  step "$variant: lintian"
  # Errors and warnings fail; notes (I:) are not shown. The one suppression lives
  # in the library package's override file, with its reason.
  local lint status=0
  lint=$(lintian --fail-on error,warning "${debs[@]}" 2>&1) || status=$?
  lint=$(grep -v '^running with root privileges' <<<"$lint" || true)
  if [ "$status" -ne 0 ]; then
    printf '%s\n' "$lint" >&2
    fail "lintian reports errors or warnings on the $variant packages (status $status)"
  fi
  [ -z "$lint" ] || printf '%s\n' "$lint" | sed 's/^/   /'
  ok "lintian: no error and no warning on ${packages[*]}"

  field() { dpkg-deb -f "$deb" "$1"; }
  [ "$(field Package)" = velmark ] || fail "Package is '$(field Package)', not velmark"
  [ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
  [ "$(field Section)" = utils ] || fail "Section is '$(field Section)', not utils"
  [ -n "$(field Maintainer)" ] || fail "no Maintainer"
  [ -n "$(field Description)" ] || fail "no Description"
  case "$(field Depends)" in
    *libc6*) ;;
    *) fail "Depends '$(field Depends)' does not name libc6: shared library dependencies were not computed" ;;
  esac
  if [ "$variant" = shared ]; then
    case "$(field Depends)" in
      *"libvelmark0.1 (= $version)"*) ;;
      *) fail "the shared build's velmark does not depend on libvelmark0.1 (= $version): $(field Depends)" ;;
    esac
  fi
  ok "Package velmark, Version $version, Section utils, Depends: $(field Depends)"

  local contents path
  contents=$(dpkg-deb -c "$deb")
  for path in ./usr/bin/velmark ./usr/share/man/man1/velmark.1.gz \
    ./usr/share/doc/velmark/copyright ./usr/share/doc/velmark/changelog.gz \
    ./usr/share/bash-completion/completions/velmark \
    ./usr/share/zsh/site-functions/_velmark \
    ./usr/share/fish/vendor_completions.d/velmark.fish; do
    grep -q " $path\$" <<<"$contents" || fail "package lacks $path"
  done
  ok "package holds the binary, the man page, copyright, changelog and the bash, zsh and fish completions"

  [ "$(dpkg-deb -f "$dev_deb" Package)" = velmark-dev ] || fail "the development package is not named velmark-dev"
  [ "$(dpkg-deb -f "$dev_deb" Section)" = libdevel ] || fail "velmark-dev is not in section libdevel"
  local dev_depends
  dev_depends=$(dpkg-deb -f "$dev_deb" Depends)
  case "$dev_depends" in
    *"velmark (= $version)"*libstdc++*) ;;
    *) fail "velmark-dev does not depend on velmark (= $version) and the C++ library's headers: '$dev_depends'" ;;
  esac
  local dev_contents library=libvelmark.a
  [ "$variant" = shared ] && library=libvelmark.so
  dev_contents=$(dpkg-deb -c "$dev_deb")
  for path in ./usr/include/velmark/velmark.h ./usr/include/velmark/version.h ".$libdir/$library" ".$libdir/pkgconfig/velmark.pc" \
    ".$libdir/cmake/velmark/velmarkConfig.cmake" ".$libdir/cmake/velmark/velmarkConfigVersion.cmake" \
    ".$libdir/cmake/velmark/velmarkTargets.cmake" ./usr/share/doc/velmark-dev/copyright; do
    grep -q " $path\( -> .*\)\?\$" <<<"$dev_contents" || fail "velmark-dev lacks $path"
  done
  grep -q "/usr/bin/" <<<"$dev_contents" && fail "velmark-dev holds a program"
  grep -q "/include/" <<<"$contents" && fail "the velmark package holds a header"
  grep -q "libvelmark" <<<"$contents" && fail "the velmark package holds the library"
  ok "velmark-dev holds the header, $library in $libdir, the CMake package and the pkg-config file"

  if [ -n "$lib_deb" ]; then
    [ "$(dpkg-deb -f "$lib_deb" Section)" = libs ] || fail "libvelmark0.1 is not in section libs"
    local lib_contents
    lib_contents=$(dpkg-deb -c "$lib_deb")
    grep -q " .$libdir/libvelmark.so.0.1 -> " <<<"$lib_contents" || fail "libvelmark0.1 lacks the link libvelmark.so.0.1"
    grep -q " .$libdir/libvelmark.so\$\| .$libdir/libvelmark.so -> " <<<"$lib_contents" &&
      fail "libvelmark0.1 holds the development link libvelmark.so"
    dpkg-deb -I "$lib_deb" shlibs | grep -q '^libvelmark 0.1 libvelmark0.1' || fail "libvelmark0.1 has no shlibs entry"
    ok "libvelmark0.1 holds the shared library and its shlibs entry"
  fi

  step "$variant: install with dpkg -i"
  # Slim images tell dpkg to leave out manual pages; let this package's page through.
  local include=()
  if grep -qs '^path-exclude=/usr/share/man' /etc/dpkg/dpkg.cfg.d/*; then
    echo "   this machine's dpkg leaves out /usr/share/man: letting velmark's page through"
    include=(--path-include='/usr/share/man/man1/velmark.1*')
  fi
  installed=yes
  dpkg "${include[@]}" -i "${debs[@]}" >/dev/null
  for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" | grep -q 'install ok installed' || fail "dpkg does not list $package as installed"
  done
  ok "${packages[*]} installed"

  step "$variant: installed binary"
  [ -x /usr/bin/velmark ] || fail "/usr/bin/velmark missing"
  local printed
  printed=$(/usr/bin/velmark --version)
  [ "$printed" = "velmark $version" ] || fail "velmark --version printed '$printed'"
  ok "velmark --version prints 'velmark $version'"
  if [ "$variant" = shared ]; then
    local loaded
    loaded=$(ldd /usr/bin/velmark | awk '$1 == "libvelmark.so.0.1" { print $3 }')
    # (/lib may be a link to /usr/lib.)
    [ -n "$loaded" ] && [ "$(readlink -f "$loaded")" = "$(readlink -f "$libdir/libvelmark.so.0.1")" ] ||
      fail "the installed program does not load $libdir/libvelmark.so.0.1 (ldd: '$loaded')"
    readelf -d /usr/bin/velmark | grep -q 'R\(UN\)\?PATH' && fail "the installed program carries a library search path"
    ok "velmark loads $libdir/libvelmark.so.0.1, with no library search path of its own"
  fi

  step "$variant: convert the sample lists"
  local input=$src/examples
  if ! compgen -G "$input/*/README.md" >/dev/null && [ ! -e "$input/README.md" ]; then
    input=$tmp/lists
    mkdir -p "$input/awesome-sample"
    printf '# Sample\n\n- **one** item\n- [two](https://example.org)\n' >"$input/awesome-sample/README.md"
  fi
  local expected=() readme name
  for readme in "$input"/README.md "$input"/*/README.md "$input"/*/*/README.md; do
    [ -f "$readme" ] || continue
    name=$(basename "$(dirname "$readme")")
    name=${name//awesome/}
    expected+=("${name//-/}")
  done
  rm -rf "$tmp/out"
  /usr/bin/velmark "$input" -o "$tmp/out" </dev/null || fail "velmark exited with status $?"
  for name in "${expected[@]}"; do
    [ -s "$tmp/out/$name" ] || fail "no output file '$name' for the README of that directory"
    grep -q $'\e\\[' "$tmp/out/$name" || fail "output file '$name' holds no SGR escape sequence"
  done
  ok "${#expected[@]} styled output files: ${expected[*]}"

  step "$variant: a program built against velmark-dev"
  local embed=$tmp/embed-$variant
  if ! {
    cmake -S "$src/examples/embed" -B "$embed" -G Ninja && cmake --build "$embed"
  } >"$embed.log" 2>&1; then
    cat "$embed.log" >&2
    fail "building examples/embed with find_package(velmark 0.1) against the installed package"
  fi
  ok "examples/embed built with find_package(velmark 0.1) from /usr"
  printf '# Title\n\n- [one](https://example.org) <b>two</b>\n' >"$tmp/sample.md"
  "$embed/velmark-embed" --width 30 "$tmp/sample.md" >"$tmp/embed.out" </dev/null || fail "velmark-embed failed"
  grep -q $'\e\\[' "$tmp/embed.out" || fail "velmark-embed wrote no SGR escape sequence"
  grep -q "<b>" "$tmp/embed.out" && fail "velmark-embed did not remove the tag"
  ok "velmark-embed renders a README"
  [ "$(pkg-config --variable=libdir velmark)" = "$libdir" ] ||
    fail "pkg-config names libdir '$(pkg-config --variable=libdir velmark)', not $libdir"
  grep -q pcfiledir "$libdir/pkgconfig/velmark.pc" && fail "the installed velmark.pc finds its prefix from its own place"
  # shellcheck disable=SC2046
  g++ -std=c++20 -o "$tmp/embed-pc" "$src/examples/embed/main.cpp" $(pkg-config --cflags --libs velmark) ||
    fail "building examples/embed with pkg-config --cflags --libs velmark"
  "$tmp/embed-pc" --width 30 "$tmp/sample.md" </dev/null | cmp -s - "$tmp/embed.out" || fail "the pkg-config build renders differently"
  ok "pkg-config --cflags --libs velmark builds the same program, from $libdir"

  step "$variant: man page"
  local page warnings
  page=$(man -w velmark 2>/dev/null) || fail "man -w velmark finds no page"
  [ "$page" = /usr/share/man/man1/velmark.1.gz ] || fail "man -w velmark finds '$page', not the package's compressed page"
  ok "man -w velmark: $page"
  warnings=$(zcat "$page" | groff -man -Tutf8 -ww -z 2>&1)
  [ -z "$warnings" ] || fail "groff warns about the installed page:
$warnings"
  MANWIDTH=80 man -P cat velmark 2>/dev/null | grep -q 'output\-dir' || fail "man velmark does not show the options"
  ok "installed page renders without warnings"

  step "$variant: bash completion, as installed"
  rm -rf "$tmp/complete"
  mkdir -p "$tmp/complete/outdir-one"
  local result long output input_dir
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
  { read -r long; read -r output; read -r input_dir; } <<<"$result"
  [ "$long" = "--output-dir" ] || fail "'velmark --out' completes to '$long', not '--output-dir'"
  [ "$output" = "outdir-one" ] || fail "'velmark -o outdir' completes to '$output', not the directory outdir-one"
  [ "$input_dir" = "outdir-one" ] || fail "'velmark outd' completes to '$input_dir', not the directory outdir-one"
  ok "the installed bash completion is found on first use and completes the option and directories"

  step "$variant: remove with dpkg -r"
  dpkg -r "${packages[@]}" >/dev/null
  installed=
  [ ! -e /usr/bin/velmark ] || fail "/usr/bin/velmark is still there"
  [ ! -e /usr/share/bash-completion/completions/velmark ] || fail "the bash completion is still there"
  [ -z "$(ls /usr/share/man/man1/velmark.1* 2>/dev/null)" ] || fail "the man page is still there"
  [ ! -e /usr/include/velmark/velmark.h ] || fail "the header is still there"
  [ -z "$(ls "$libdir"/libvelmark* 2>/dev/null)" ] || fail "the library is still there"
  [ ! -e /usr/share/doc/velmark ] || fail "/usr/share/doc/velmark is still there"
  ok "binary, man page, completion, header, library and documentation are gone"
}

test_variant static
test_variant shared

printf '\npackage test passed\n'
