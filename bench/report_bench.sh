#!/usr/bin/env bash
# Measures quorvel-report on a record of 1,000,000 attempts (10,000 sessions
# of 100): the text report, each --csv table, --html and --student, each
# timed by farm-bench (median of 5 runs, their start-up included), and,
# where the sqlite3 shell is installed, what the integrity check costs alone.
# Usage: bench/report_bench.sh [report-build-dir [fill-build-dir]]
# (defaults: build-bench, the optimised build of the bench preset, for the
# report, and build, where the tests build quorvel_record_fill)
set -eu
cd "$(dirname "$0")/.."
report=${1:-build-bench}/quorvel-report
fill=${2:-build}/quorvel_record_fill
# The record is filled through the record writer, one commit per attempt; on
# tmpfs a commit's fsync costs nothing, so the filling takes a minute, not
# hours.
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

for options in '' --csv=items --csv=questions --csv=kinds --csv=students \
    --csv=sessions --html '--student=student 7'; do
  echo "== quorvel-report ${options:-(the text report)}"
  if [ -z "$options" ]; then
    farm-bench -n 5 -- "$report" "$record" | grep -E 'wall|peak'
  else
    farm-bench -n 5 -- "$report" "$options" "$record" | grep -E 'wall|peak'
  fi
done

if command -v sqlite3 > /dev/null; then
  timed() {
    printf '.timer on\n%s;\n' "$1" | sqlite3 -readonly "$record" |
      awk '/^Run Time/ { printf "%d ms\n", $4 * 1000 }'
  }
  echo "integrity check alone: $(timed 'PRAGMA integrity_check(1)')"
  echo "quick check alone:     $(timed 'PRAGMA quick_check(1)')"
fi
