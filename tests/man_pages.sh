#!/usr/bin/env bash
# Each manual page must render with no warning at all.
# Usage: man_pages.sh page.1 ...
set -u
failures=0
for page in "$@"; do
  warnings=$(groff -ww -z -man "$page" 2>&1)
  status=$?
  if [ "$status" -ne 0 ] || [ -n "$warnings" ]; then
    echo "FAIL: $page: status $status"
    echo "$warnings"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "manual pages render cleanly"
exit $((failures > 0))
