#!/usr/bin/env bash
# Checks that the executables carry the hardening of Debian's packages.
# Usage: hardening.sh path/to/quorvel path/to/quorvel-audit optimised|unoptimised
set -u
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

for exe in "$1" "$2"; do
  name=$(basename "$exe")
  readelf -h "$exe" | grep -q 'Type:.*DYN' || fail "$name is not position-independent"
  readelf -l "$exe" | grep -q 'GNU_RELRO' || fail "$name has no RELRO segment"
  readelf -d "$exe" | grep -Eq 'BIND_NOW|FLAGS.*NOW' || fail "$name does not bind now"
done
readelf -W --dyn-syms "$1" | grep -q ' __stack_chk_fail@' || fail "quorvel has no stack protector"
if [ "$3" = optimised ]; then
  # Both format messages with printf-family calls, which fortification
  # replaces by their checking forms.
  for exe in "$1" "$2"; do
    readelf -W --dyn-syms "$exe" | grep -Eq ' __[a-z]*printf_chk@' || fail "$(basename "$exe") is not fortified"
  done
fi

[ "$failures" -eq 0 ] && echo "hardening checks passed"
exit $((failures > 0))
