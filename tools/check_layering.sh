#!/usr/bin/env bash
# check_layering.sh — fails when a file under src/ includes a header of a library
# that its own library does not link, or when a library links one that none of
# its files includes.
#
#   tools/check_layering.sh
#
# Each folder of src/ is one library: its CMakeLists.txt names it (add_library)
# and lists what it links (target_link_libraries, PUBLIC and PRIVATE; a link
# wrapped in $<BUILD_INTERFACE:...> counts as the library it names). Every
# library exports all of src/ as its include path, so a wrong include would still
# compile as long as the header needs no code; this check makes the layering that
# the CMake files state the one the sources keep:
#   - a source file may include headers of its own folder and of every library
#     its library links;
#   - a header may include headers of its own folder and of the libraries linked
#     PUBLIC, since whoever includes it needs those too.
set -euo pipefail
cd "$(dirname "$0")/.."

declare -A folder_of_library  # velmark_layout -> layout
declare -A public_links       # layout -> " markdown "
declare -A all_links          # layout -> " markdown text "

# The target_link_libraries call of `library` in `file`, as one line of words.
link_words() {
  awk -v lib="$1" '
    $0 ~ "target_link_libraries\\(" lib "([ )]|$)" { on = 1 }
    on { line = line " " $0; if ($0 ~ /\)/) { on = 0 } }
    END { gsub(/\$<BUILD_INTERFACE:|[()>]/, " ", line); print line }
  ' "$2"
}

for cmake_file in src/*/CMakeLists.txt; do
  folder=$(basename "$(dirname "$cmake_file")")
  library=$(sed -n 's/^add_library(\([A-Za-z0-9_]*\).*/\1/p' "$cmake_file" | head -n 1)
  if [ -z "$library" ]; then
    echo "$cmake_file: no add_library" >&2
    exit 1
  fi
  folder_of_library[$library]=$folder
done

for cmake_file in src/*/CMakeLists.txt; do
  folder=$(basename "$(dirname "$cmake_file")")
  library=$(sed -n 's/^add_library(\([A-Za-z0-9_]*\).*/\1/p' "$cmake_file" | head -n 1)
  public=" "
  all=" "
  scope=PRIVATE
  for word in $(link_words "$library" "$cmake_file"); do
    case $word in
      target_link_libraries | "$library") ;;
      PUBLIC | PRIVATE | INTERFACE) scope=$word ;;
      *)
        linked=${folder_of_library[$word]:-}
        [ -n "$linked" ] || continue  # not a library of src/ (threads, warnings)
        all+="$linked "
        [ "$scope" = PRIVATE ] || public+="$linked "
        ;;
    esac
  done
  public_links[$folder]=$public
  all_links[$folder]=$all
done

# Headers outside src/: a library whose include path holds include/ owns every
# include/<name>/ header (the public library's «velmark/velmark.h»).
declare -A owner_of_prefix  # layout -> layout, velmark -> api
for folder in "${!all_links[@]}"; do owner_of_prefix[$folder]=$folder; done
for cmake_file in $(grep -l 'PROJECT_SOURCE_DIR}/include' src/*/CMakeLists.txt || true); do
  for dir in include/*/; do
    [ -d "$dir" ] && owner_of_prefix[$(basename "$dir")]=$(basename "$(dirname "$cmake_file")")
  done
done

failures=0
declare -A included_by    # layout -> " markdown style text "
for file in $(find src -name '*.h' -o -name '*.cpp' -o -name '*.inc' | sort); do
  folder=$(echo "$file" | cut -d/ -f2)
  [ -n "${all_links[$folder]+set}" ] || continue
  case $file in
    *.h) allowed=${public_links[$folder]} rule="links PUBLIC" ;;
    *) allowed=${all_links[$folder]} rule="links" ;;
  esac
  while IFS=: read -r line included; do
    # A header written at configure time from include/<name>.in (the version) holds
    # macros only and is no library's: any file may include it.
    [ -f "include/$included.in" ] && continue
    target=${owner_of_prefix[${included%%/*}]:-}
    [ -n "$target" ] || continue  # not a header of the project's libraries
    [ "$target" = "$folder" ] && continue
    included_by[$folder]="${included_by[$folder]:- } $target "
    case $allowed in
      *" $target "*) ;;
      *)
        shown=${allowed# }
        shown=${shown% }
        echo "$file:$line: includes $included, but the $folder library $rule only: ${shown:-nothing}" >&2
        failures=$((failures + 1))
        ;;
    esac
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"]+/' "$file" |
    sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/' || true)
done

# And the other way: a library links only what some file of it includes, so that
# the links state the layering and no more.
for folder in "${!all_links[@]}"; do
  for linked in ${all_links[$folder]}; do
    case ${included_by[$folder]:-} in
      *" $linked "*) ;;
      *)
        echo "src/$folder/CMakeLists.txt: links the $linked library, but no file of src/$folder includes it" >&2
        failures=$((failures + 1))
        ;;
    esac
  done
done

if [ "$failures" -gt 0 ]; then
  echo "layering: $failures include(s) of a library that is not linked, or link(s) of one nothing includes" >&2
  exit 1
fi
echo "layering: every library links exactly the libraries of src/ its files include"
