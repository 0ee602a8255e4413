#!/usr/bin/env bash
# run.sh COMMIT SECONDS [JOBS]: fuzzes the conversion of the work tree against the
# one of COMMIT (a commit with the public library call, src/api and include), as a
# differential oracle. The work tree's libraries come from build-fuzz (configured as
# fuzz/CMakeLists.txt says); COMMIT's library is compiled here with its namespace
# renamed. Findings go to build-oracle/findings (ORACLE_DIR, if set,
# instead of build-oracle). The generated velmark/version.h comes from build-fuzz,
# for COMMIT too.
set -euo pipefail
commit=${1:?usage: run.sh COMMIT SECONDS [JOBS]}
seconds=${2:?usage: run.sh COMMIT SECONDS [JOBS]}
jobs=${3:-4}
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${ORACLE_DIR:-$root/build-oracle}
rm -rf "$out/previous"; mkdir -p "$out/previous" "$out/objects" "$out/corpus" "$out/findings"
git -C "$root" archive "$commit" src include | tar -x -C "$out/previous"

flags=(-std=c++20 -O1 -g -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all)
objects=()
for source in "$out"/previous/src/{text,markdown,style,layout,output,api}/*.cpp "$root/fuzz/oracle/previous_render.cpp"; do
  object=$out/objects/$(echo "$source" | tr '/' '_').o
  clang++ "${flags[@]}" -Dvelmark=velmark_previous -I "$out/previous/src" -I "$out/previous/include" \
    -I "$root/build-fuzz/include" -c "$source" -o "$object"
  objects+=("$object")
done
libs=$root/build-fuzz/src
clang++ "${flags[@]}" -fsanitize=fuzzer -I "$root/src" -I "$root/include" -I "$root/build-fuzz/include" "$root/fuzz/oracle/against_previous_fuzz.cpp" "${objects[@]}" \
  "$libs/api/libvelmark.a" "$libs/main/libvelmark_driver.a" "$libs/output/libvelmark_output.a" "$libs/layout/libvelmark_layout.a" \
  "$libs/style/libvelmark_style.a" "$libs/markdown/libvelmark_markdown.a" "$libs/cli/libvelmark_cli.a" \
  "$libs/text/libvelmark_text.a" \
  -lpthread -o "$out/against_previous"
cp "$root"/fuzz/seeds/convert/* "$out/corpus/"
cd "$out/findings"
"$out/against_previous" -max_total_time="$seconds" -fork="$jobs" -ignore_crashes=0 \
  -dict="$root/fuzz/convert.dict" "$out/corpus"
