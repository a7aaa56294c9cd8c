#!/usr/bin/env bash
# The layers as the build enforces them: a library's code may include the
# headers of the libraries it links, and of those they pass on, and a header
# of any other library is not found. CMakeLists.txt writes, for each quorvel
# library, the include folders its code is compiled with ("include DIR") and
# one header of every quorvel library, "sees HEADER" where the link graph lets
# it see that library and "not HEADER" where it does not. The headers it sees
# must preprocess with those folders alone; the compiler's list of
# dependencies (-M -MG, which names a header it cannot find as written) must
# find none of the others.
# Usage: layers.sh CXX LAYER_FILE...
set -uo pipefail
cxx=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
for layer in "$@"; do
  library=$(basename "$layer" .txt)
  flags=() seen=() unseen=()
  while read -r what value; do
    case $what in
      include) flags+=("-I$value") ;;
      sees) seen+=("$value") ;;
      not) unseen+=("$value") ;;
    esac
  done < "$layer"
  [ ${#flags[@]} -gt 0 ] && [ ${#seen[@]} -gt 0 ] || { echo "FAIL: $layer names no folder or header"; failures=$((failures + 1)); continue; }
  # The probes sit in a folder of their own, which holds no header.
  printf '#include "%s"\n' "${seen[@]}" > "$work/sees.cpp"
  if ! out=$("$cxx" -std=c++20 -E "${flags[@]}" "$work/sees.cpp" 2>&1 >/dev/null); then
    echo "FAIL: $library cannot include what it links:"; echo "$out"
    failures=$((failures + 1))
  fi
  [ ${#unseen[@]} -gt 0 ] || continue
  printf '#include "%s"\n' "${unseen[@]}" > "$work/not.cpp"
  if ! deps=$("$cxx" -std=c++20 -M -MG "${flags[@]}" "$work/not.cpp" 2>&1); then
    echo "FAIL: $library: the dependency list failed:"; echo "$deps"
    failures=$((failures + 1))
    continue
  fi
  # One dependency a line; a header that was not found keeps its written name.
  deps=$(tr -s ' \\' '\n\n' <<<"$deps")
  for header in "${unseen[@]}"; do
    if ! grep -qxF "$header" <<<"$deps"; then
      echo "FAIL: $header should not be found from $library: $(grep -F "$header" <<<"$deps")"
      failures=$((failures + 1))
    fi
  done
done
[ "$failures" -eq 0 ] || exit 1
echo "every library sees only itself and what it links"
