#!/usr/bin/env bash
# The library as its users get it: installed into a fresh prefix, the example in
# examples/embed built from its own CMake project with find_package (and once more
# with pkg-config), and its output compared byte for byte with the program's for the
# same README at the same width. Then the same for a shared build, whose exported
# symbols must be the public calls and nothing else.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$PWD
work=${BUILD_DIR:-$src/build-embed}
jobs=$(nproc)

step() { printf '\n== %s\n' "$*"; }
ok() { printf '   ok: %s\n' "$*"; }
fail() {
  printf '   FAILED: %s\n' "$*" >&2
  exit 1
}

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The program's width comes from a stand-in tput, with no terminal to ask.
mkdir -p "$tmp/bin"
printf '#!/bin/sh\ncase "$1" in cols) echo "$VELMARK_TEST_COLUMNS";; lines) echo 24;; esac\n' >"$tmp/bin/tput"
chmod +x "$tmp/bin/tput"

samples=("$src"/examples/*/README.md)
# The calls a library that never asks the terminal and never starts a program has
# no use for.
process_calls=(ioctl open openat posix_spawn posix_spawnp fork vfork execve execvp waitpid waitid wait4)
widths=(7 40 100)

# Builds and installs one variant ($1: static or shared) into $tmp/$1.
build_and_install() {
  local variant=$1 shared=OFF
  [ "$variant" = shared ] && shared=ON
  if ! {
    cmake -S "$src" -B "$work/$variant" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMARK_TESTS=OFF \
      -DBUILD_SHARED_LIBS=$shared &&
      cmake --build "$work/$variant" -j "$jobs" &&
      cmake --install "$work/$variant" --prefix "$tmp/$variant"
  } >"$tmp/$variant.log" 2>&1; then
    cat "$tmp/$variant.log" >&2
    fail "building and installing the $variant library"
  fi
  ok "$variant build installed into a fresh prefix"
}

# The library directory under the prefix that variant $1 was configured with, such
# as lib/x86_64-linux-gnu.
libdir_of() { sed -n 's/^CMAKE_INSTALL_LIBDIR:[A-Z]*=//p' "$work/$1/CMakeCache.txt"; }

# Builds the example against the prefix of variant $1 with find_package.
build_example() {
  local variant=$1
  if ! {
    cmake -S "$src/examples/embed" -B "$tmp/embed-$variant" -G Ninja -DCMAKE_PREFIX_PATH="$tmp/$variant" &&
      cmake --build "$tmp/embed-$variant"
  } >"$tmp/embed-$variant.log" 2>&1; then
    cat "$tmp/embed-$variant.log" >&2
    fail "building examples/embed against the installed $variant package"
  fi
  ok "examples/embed built with find_package(velmark 0.1) from the $variant prefix"
}

# Runs example binary $1 on every sample at every width and compares with program $2.
compare_with_program() {
  local example=$1 program=$2 compared=0
  for readme in "${samples[@]}"; do
    rm -rf "$tmp/in"
    mkdir -p "$tmp/in/sample"
    cp "$readme" "$tmp/in/sample/README.md"
    for width in "${widths[@]}"; do
      rm -rf "$tmp/out"
      VELMARK_TEST_COLUMNS=$width PATH="$tmp/bin:$PATH" setsid -w "$program" "$tmp/in" -o "$tmp/out" \
        </dev/null >/dev/null 2>"$tmp/program.err" || fail "the program failed on $readme"
      "$example" --width "$width" "$readme" </dev/null >"$tmp/embed.out" 2>"$tmp/embed.err" ||
        fail "$example failed on $readme: $(cat "$tmp/embed.err")"
      cmp -s "$tmp/out/sample" "$tmp/embed.out" ||
        fail "$example and the program differ on $readme at width $width"
      compared=$((compared + 1))
    done
  done
  ok "$(basename "$example") equals the program on ${#samples[@]} READMEs at widths ${widths[*]} ($compared outputs)"
}

step "static library (the default)"
build_and_install static
lib=$(libdir_of static)
for file in include/velmark/velmark.h include/velmark/version.h "$lib/libvelmark.a" "$lib/pkgconfig/velmark.pc" \
  "$lib/cmake/velmark/velmarkConfig.cmake" "$lib/cmake/velmark/velmarkConfigVersion.cmake"; do
  [ -f "$tmp/static/$file" ] || fail "the install lacks $file"
done
ok "header, static library, CMake package and pkg-config file installed (library directory $lib)"
archive_imports=$(nm --undefined-only "$tmp/static/$lib/libvelmark.a" 2>/dev/null | awk 'NF == 2 { print $2 }')
for call in "${process_calls[@]}"; do
  grep -qx "$call" <<<"$archive_imports" &&
    fail "libvelmark.a calls $call: it could ask a terminal or start or wait for a program"
done
ok "nm --undefined-only libvelmark.a shows no terminal query and no way to start or wait for a program"
build_example static
compare_with_program "$tmp/embed-static/velmark-embed" "$tmp/static/bin/velmark"

if command -v pkg-config >/dev/null 2>&1; then
  # shellcheck disable=SC2046
  c++ -std=c++20 -O2 -o "$tmp/embed-pc" "$src/examples/embed/main.cpp" \
    $(PKG_CONFIG_PATH="$tmp/static/$lib/pkgconfig" pkg-config --cflags --libs velmark) ||
    fail "building examples/embed with pkg-config"
  ok "examples/embed built with pkg-config --cflags --libs velmark"
  compare_with_program "$tmp/embed-pc" "$tmp/static/bin/velmark"
else
  echo "   pkg-config is not installed; the pkg-config build is skipped"
fi

step "shared library"
build_and_install shared
lib=$(libdir_of shared)
library=$(readlink -f "$tmp/shared/$lib/libvelmark.so")
soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libvelmark.so.0.1 ] || fail "SONAME is '$soname', not libvelmark.so.0.1"
[ -L "$tmp/shared/$lib/libvelmark.so.0.1" ] || fail "no libvelmark.so.0.1 link"
ok "SONAME libvelmark.so.0.1"
exported=$(nm -D --defined-only -C "$library" | awk '$2 != "A" { $1 = ""; $2 = ""; sub(/^  /, ""); print }')
unexpected=$(grep -v -E '^velmark::(version|error_message|render_to_string|render_to_sink|simplify_readme|text_width)\(' \
  <<<"$exported" || true)
[ -z "$unexpected" ] || fail "the shared library exports more than the public calls:
$unexpected"
[ "$(wc -l <<<"$exported")" -eq 6 ] || fail "the shared library does not export the six public calls:
$exported"
ok "nm -D --defined-only shows the six public calls and nothing else"
imports=$(nm -D --undefined-only "$library" | awk '{ sub(/@.*/, "", $2); print $2 }')
for call in "${process_calls[@]}"; do
  grep -qx "$call" <<<"$imports" &&
    fail "the shared library imports $call: it could ask a terminal or start or wait for a program"
done
ok "the shared library imports no terminal query and no way to start or wait for a program"
build_example shared
ldd "$tmp/embed-shared/velmark-embed" | grep -q "libvelmark.so.0.1 => $tmp/shared/$lib" ||
  fail "the example does not load the installed shared library"
loaded=$(ldd "$tmp/shared/bin/velmark" | awk '$1 == "libvelmark.so.0.1" { print $3 }')
[ -n "$loaded" ] && [ "$(readlink -f "$loaded")" = "$(readlink -f "$tmp/shared/$lib/libvelmark.so.0.1")" ] ||
  fail "the installed program does not render through the installed shared library"
ok "the installed program renders through the same shared library"
compare_with_program "$tmp/embed-shared/velmark-embed" "$tmp/shared/bin/velmark"

printf '\nembedding test passed\n'
