#!/usr/bin/env bash
# Each manual page must render with no troff warning at all, as groff's own
# output and as man shows it on a terminal 60, 80 and 100 columns wide.
# Usage: man_pages.sh page.1 ...
set -u
failures=0
for page in "$@"; do
  warnings=$(groff -ww -z -man "$page" 2>&1)
  status=$?
  for width in 60 80 100; do
    # man prints troff's warnings on standard error; the page itself goes.
    warnings+=$(MANWIDTH=$width man --warnings=w -l "$page" 2>&1 > /dev/null)
    status=$((status | $?))
  done
  if [ "$status" -ne 0 ] || [ -n "$warnings" ]; then
    echo "FAIL: $page: status $status"
    echo "$warnings"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "manual pages render cleanly"
exit $((failures > 0))
