# Sourced by the batch benchmarks (compare.sh, detached.sh): installing missing
# tools, building velmark in Release, the tree of READMEs they time, and medians.
#
#   root=...; source "$root/bench/batch_common.sh"
#   make_work_dir              # sets work, removed at exit
#   need script bsdutils
#   build_velmark              # sets velmark, and builds $work/generate_list
#   make_batch_tree TREE 2000  # READMEs, one per directory
#   median <times

# The work directory, in TMPDIR, by default /dev/shm where it exists, so that the
# disk's write-back does not decide the times.
make_work_dir() {
  if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
}

need() {  # need COMMAND PACKAGE
  command -v "$1" >/dev/null 2>&1 && return
  echo "installing $2" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y "$2" >/dev/null 2>&1 || { apt-get update >/dev/null && apt-get install -y "$2" >/dev/null; }
}

# Builds velmark in Release in $root/build-compare and the list generator in $work.
build_velmark() {
  need cmake cmake
  need ninja ninja-build
  local build=$root/build-compare
  echo "building velmark (Release)" >&2
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMARK_TESTS=OFF >/dev/null
  ninja -C "$build" -j6 velmark >/dev/null
  velmark=$build/velmark
  c++ -std=c++20 -O2 -I "$root/bench" "$root/bench/generate_list.cpp" -o "$work/generate_list"
}

# make_batch_tree TREE COUNT: COUNT READMEs in directories TREE/doc00000 on, copies
# of the bundled examples and of generated list documents of 2, 8, 32 and 128 KB,
# in turn.
make_batch_tree() {
  local tree=$1 count=$2 example size i dir
  local sources=()
  mkdir -p "$work/sources" "$tree"
  for example in "$root"/examples/*/README.md; do sources+=("$example"); done
  for size in 2000 8000 32000 128000; do
    "$work/generate_list" "$work/sources/list-$size.md" "$size"
    sources+=("$work/sources/list-$size.md")
  done
  for ((i = 0; i < count; i++)); do
    dir=$(printf '%s/doc%05d' "$tree" "$i")
    mkdir -p "$dir"
    cp "${sources[i % ${#sources[@]}]}" "$dir/README.md"
  done
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
