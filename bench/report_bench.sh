#!/usr/bin/env bash
# Measures quorvel-report on a record of 1,000,000 attempts (10,000 sessions
# of 100): the best of five wall-clock runs of the text report, --csv and
# --student, and, where the sqlite3 shell is installed, what SQLite's whole-
# file checks (which the report does not run) and the per-item GROUP BY cost
# alone.
# Usage: bench/report_bench.sh [build-dir]   (default: build, from the
# default preset; it needs quorvel_record_fill, which is built with the tests)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
report=$build/quorvel-report
fill=$build/quorvel_record_fill
# The record is filled through the record writer, one commit per attempt; on tmpfs
# a commit's fsync costs nothing, so the filling takes seconds, not minutes.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  work=$(mktemp -d -p /dev/shm)
else
  work=$(mktemp -d)
fi
trap 'rm -rf "$work"' EXIT
record=$work/class.db

start=$(date +%s%N)
"$fill" "$record" 10000 100
echo "filling 1,000,000 attempts: $(( ($(date +%s%N) - start) / 1000000 )) ms ($(stat -c %s "$record") bytes)"

# Best of five wall-clock runs of the report with the given options.
best_of_five() {
  local best= elapsed
  for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$report" "$@" "$record" > /dev/null
    elapsed=$(( $(date +%s%N) - start ))
    if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
  done
  echo "$(( best / 1000000 )) ms"
}
echo "text report:              $(best_of_five)"
echo "--csv:                    $(best_of_five --csv)"
echo "--student 'student 7':    $(best_of_five --student 'student 7')"

if command -v sqlite3 > /dev/null; then
  timed() {
    printf '.timer on\n%s;\n' "$1" | sqlite3 -readonly "$record" |
      awk '/^Run Time/ { printf "%d ms\n", $4 * 1000 }'
  }
  echo "integrity check alone:    $(timed 'PRAGMA integrity_check(1)')"
  echo "quick check alone:        $(timed 'PRAGMA quick_check(1)')"
  echo "  items GROUP BY:          $(timed 'SELECT substance, question_id, count(*), sum(correct) FROM main.turns GROUP BY substance, question_id')"
fi
