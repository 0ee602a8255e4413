#!/usr/bin/env bash
# Reliability checks: every fuzz target for a bounded time under AddressSanitizer
# and UndefinedBehaviorSanitizer, the batch tests under ThreadSanitizer, and the
# load test.
#
#   .ci/reliability.sh
#
# FUZZ_SECONDS (default 60) bounds each fuzz target; FUZZ_JOBS (default 1) runs
# that many fuzzing processes per target; BUILD_JOBS (default: all processors)
# bounds the builds; SKIP_LOAD=1 leaves out the load test.
# Crashes found by fuzzing are kept in build-fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."
export CTEST_OUTPUT_ON_FAILURE=1
jobs=${BUILD_JOBS:-$(nproc)}
fuzz_seconds=${FUZZ_SECONDS:-60}
fuzz_jobs=${FUZZ_JOBS:-1}

tools/install-deps.sh

echo "== fuzz targets (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMARK_FUZZ=ON -DVELMARK_SANITIZE=ON -DVELMARK_TESTS=OFF -DVELMARK_WERROR=ON
cmake --build build-fuzz -j "$jobs"
mkdir -p build-fuzz/artifacts build-fuzz/corpus
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
parallel=()
[ "$fuzz_jobs" -gt 1 ] && parallel=(-jobs="$fuzz_jobs" -workers="$fuzz_jobs")
for target in build-fuzz/fuzz/fuzz_*; do
  name=${target##*/fuzz_}
  seeds=$PWD/fuzz/seeds/$name
  [ -d "$seeds" ] || { echo "no seed corpus fuzz/seeds/$name for $target" >&2; exit 1; }
  echo "-- $name: every seed once, then ${fuzz_seconds} s of fuzzing"
  "$target" -runs=0 "$seeds" 2>"build-fuzz/$name-seeds.log" || { tail -60 "build-fuzz/$name-seeds.log"; exit 1; }
  dictionary=()
  [ -f "fuzz/$name.dict" ] && dictionary=(-dict="$PWD/fuzz/$name.dict")
  corpus=build-fuzz/corpus/$name
  rm -rf "$corpus" && mkdir -p "$corpus"
  (
    cd build-fuzz  # libFuzzer writes its job logs into the working directory
    "../$target" -max_total_time="$fuzz_seconds" -max_len=8192 -timeout=20 -rss_limit_mb=2560 \
      "${parallel[@]}" "${dictionary[@]}" -print_final_stats=1 -artifact_prefix="artifacts/$name-" \
      "corpus/$name" "$seeds" >"$name.log" 2>&1
  ) || { tail -60 "build-fuzz/$name.log" build-fuzz/fuzz-*.log 2>/dev/null; exit 1; }
  cat "build-fuzz/$name.log" build-fuzz/fuzz-*.log 2>/dev/null | grep -E "^(Done|stat::number_of_executed_units)" || true
  rm -f build-fuzz/fuzz-*.log
done

echo "== batch tests under ThreadSanitizer"
CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMARK_TSAN=ON -DVELMARK_WERROR=ON
targets=(velmark)
for source in tests/system/*_test.cpp tests/main/*_test.cpp tests/reliability/*_test.cpp; do
  dir=$(basename "$(dirname "$source")")
  targets+=("${dir}_$(basename "$source" .cpp)")
done
cmake --build build-tsan -j "$jobs" --target "${targets[@]}"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
for target in "${targets[@]:1}"; do
  echo "-- $target"
  "build-tsan/tests/$target" --gtest_brief=1
done
echo "-- a smaller load test with the ThreadSanitizer binary"
LOAD_MAX_PEAK_MIB=4096 tools/load_test.sh build-tsan/velmark 2000

if [ "${SKIP_LOAD:-0}" != 1 ]; then
  echo "== load test (Release)"
  cmake -S . -B build -G Ninja
  cmake --build build -j "$jobs" --target velmark
  tools/load_test.sh build/velmark
fi
