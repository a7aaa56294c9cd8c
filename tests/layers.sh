#!/usr/bin/env bash
# The layers as the build enforces them: a library's code may include the
# headers of the libraries it links, and of those they pass on, and a header
# of any other library is not found. Each probe target compiles one include
# with one library's include roots; CMakeLists.txt makes one for every pair of
# quorvel libraries from the link graph, as "<probe>:<header>:<verdict>".
# Usage: layers.sh BUILD_DIR PROBE...
set -uo pipefail
build=$1
shift
failures=0
for probe in "$@"; do
  IFS=: read -r target header verdict <<<"$probe"
  out=$(cmake --build "$build" --target "$target" 2>&1)
  status=$?
  if [ "$verdict" = allowed ]; then
    [ "$status" -eq 0 ] && continue
    echo "FAIL: $header should compile in $target:"; echo "$out"
  else
    # Refused for the right reason: the header is not found, not some other
    # error in the probe.
    if [ "$status" -ne 0 ] && grep -q "$header: No such file or directory\|'$header' file not found" <<<"$out"; then
      continue
    fi
    echo "FAIL: $header should not be found from $target (status $status):"; echo "$out"
  fi
  failures=$((failures + 1))
done
[ "$failures" -eq 0 ] || exit 1
echo "every library sees only itself and what it links"
