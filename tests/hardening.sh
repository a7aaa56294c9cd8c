#!/usr/bin/env bash
# Checks that the executables carry the hardening of Debian's packages.
# Usage: hardening.sh optimised|unoptimised path/to/quorvel-audit program-or-module...
# The audit comes first among the programs: it must call the checking form
# of snprintf.
set -u
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mode=$1
audit=$2
shift
for exe in "$@"; do
  name=$(basename "$exe")
  readelf -h "$exe" | grep -q 'Type:.*DYN' || fail "$name is not position-independent"
  readelf -l "$exe" | grep -q 'GNU_RELRO' || fail "$name has no RELRO segment"
  readelf -d "$exe" | grep -Eq 'BIND_NOW|FLAGS.*NOW' || fail "$name does not bind now"
  readelf -W --dyn-syms "$exe" | grep -q ' __stack_chk_fail@' || fail "$name has no stack protector"
done
if [ "$mode" = optimised ]; then
  # Fortification replaces the printf family and the string copies by their
  # checking forms. The audit formats its figures with snprintf, so it must
  # call the checking form; neither program may call an unchecked one.
  readelf -W --dyn-syms "$audit" | grep -q ' __snprintf_chk@' || fail "$(basename "$audit") is not fortified"
  for exe in "$@"; do
    unchecked=$(readelf -W --dyn-syms "$exe" |
      grep -Eo ' (v?(s|sn|f)?printf|strcpy|strcat|stpcpy)@' | tr -d ' ')
    [ -z "$unchecked" ] || fail "$(basename "$exe") calls unchecked $unchecked"
  done
fi

[ "$failures" -eq 0 ] && echo "hardening checks passed"
exit $((failures > 0))
