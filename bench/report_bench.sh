#!/usr/bin/env bash
# Measures quorvel-report on a record of 1,000,000 attempts (10,000 sessions
# of 100): the text report, each --csv table, --html and --student, each
# timed by farm-bench (median of 5 runs, their start-up included), and,
# where the sqlite3 shell is installed, what the integrity check costs alone;
# then the text report on 1,000,000 attempts in PostgreSQL, on a throwaway
# cluster of tests/pg_cluster.sh (Unix socket only, fsync off, as an
# unprivileged user), whose rows cross the socket. It ends with the text
# report's two figures against their goals.
# Usage: bench/report_bench.sh [report-build-dir [fill-build-dir]]
# (defaults: build-bench, the optimised build of the bench preset, for the
# report and the quiz, and build, where the tests build quorvel_record_fill)
set -eu
cd "$(dirname "$0")/.."
report=$(realpath "${1:-build-bench}/quorvel-report")
quorvel=$(realpath "${1:-build-bench}/quorvel")
fill=${2:-build}/quorvel_record_fill
setup=$(realpath doc/quorvel-postgresql.sql)
# shellcheck source=tests/pg_cluster.sh
. tests/pg_cluster.sh
# shellcheck source=bench/server_million.sh
. bench/server_million.sh
# The record is filled through the record writer, one commit per attempt; on
# tmpfs a commit's fsync costs nothing, so the filling takes a minute, not
# hours.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
  work=$(mktemp -d -p /dev/shm)
else
  work=$(mktemp -d)
fi
trap 'pg_stop; rm -rf "$work"' EXIT
record=$work/class.db

start=$(date +%s%N)
"$fill" "$record" 10000 100
echo "filling 1,000,000 attempts: $(( ($(date +%s%N) - start) / 1000000 )) ms ($(stat -c %s "$record") bytes)"

# The median wall time of farm-bench's lines for the command, in seconds.
median_wall() {
  farm-bench -n 5 -- "$@" | tee "$work/bench.txt" | grep -E 'wall|peak' >&2
  awk '$2 == "wall" { print $5 " s" }' "$work/bench.txt"
}

for options in '' --csv=items --csv=questions --csv=kinds --csv=students \
    --csv=sessions --html '--student=student 7'; do
  echo "== quorvel-report ${options:-(the text report)}"
  if [ -z "$options" ]; then
    from_file=$(median_wall "$report" "$record")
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

# The server fills itself from one real 2,000-turn session of the quiz,
# whose turns it deals at random (it refuses --seed). The owner lets one
# student be dealt them faster than the limit of turns a minute.
pg_start "$setup"
psql -X -q -c "CREATE ROLE student LOGIN IN ROLE quorvel_student" \
  -c "CREATE ROLE teacher LOGIN IN ROLE quorvel_teacher" >/dev/null
psql -X -q -v ON_ERROR_STOP=1 \
  -c "UPDATE quorvel.limits SET sessions_an_hour = 100000, turns_a_minute = 100000" >/dev/null
{ yes 1 | head -n 1999 || true; echo 0; } > "$work/session"
start=$(date +%s%N)
"$quorvel" --record "postgresql://student@/quorvel?host=$PGHOST" < "$work/session" > /dev/null
echo "a 2,000-turn session dealt by the server: $(( ($(date +%s%N) - start) / 1000000 )) ms"
start=$(date +%s%N)
server_million
echo "filling 1,000,000 server attempts: $(( ($(date +%s%N) - start) / 1000000 )) ms"
echo "== quorvel-report (the text report) from PostgreSQL"
from_server=$(median_wall "$report" "postgresql://teacher@/quorvel?host=$PGHOST")

echo "text report on 1,000,000 attempts, median wall time of 5 runs:"
echo "  from a file:   $from_file (goal: under 1 s)"
echo "  from a server: $from_server (goal: under 2 s)"
