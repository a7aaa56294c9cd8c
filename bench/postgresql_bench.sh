#!/usr/bin/env bash
# Measures the PostgreSQL record on a throwaway local cluster (Unix socket):
# the wall-clock cost of recording a turn into the server, against the same
# session unrecorded, and quorvel-report on a server record of 1,000,000
# attempts (10,000 sessions of 100), filled by the server itself, the best of
# five runs. The cluster keeps fsync on, as a school's server would.
# bench/report_bench.sh prints the text report's figure beside the file's.
# Usage: bench/postgresql_bench.sh [build-dir]   (default: build-bench)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-bench}
quorvel=$(realpath "$build/quorvel")
report=$(realpath "$build/quorvel-report")
setup=$(realpath doc/quorvel-postgresql.sql)
# shellcheck source=tests/pg_cluster.sh
. tests/pg_cluster.sh
# shellcheck source=bench/server_million.sh
. bench/server_million.sh
work=$(mktemp -d)
trap 'pg_stop; rm -rf "$work"' EXIT
# A benchmark wants the real cost of a commit, fsync included.
pg_fsync=on pg_start "$setup"
psql -X -q -c "CREATE ROLE student LOGIN IN ROLE quorvel_student" \
  -c "CREATE ROLE teacher LOGIN IN ROLE quorvel_teacher" >/dev/null

recorded=2000
{ yes 1 | head -n $((recorded - 1)); echo 0; } > "$work/recorded"
uri="postgresql://student@/quorvel?host=$PGHOST"
best_of_five() {
  local best= elapsed start
  for _ in 1 2 3 4 5; do
    start=$(date +%s%N)
    "$@" > /dev/null
    elapsed=$(( $(date +%s%N) - start ))
    if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
  done
  echo "$best"
}
with=$(best_of_five sh -c "exec '$quorvel' --seed 1 --record '$uri' < '$work/recorded'")
without=$(best_of_five sh -c "exec '$quorvel' --seed 1 < '$work/recorded'")
echo "recording into PostgreSQL, per turn: $(awk -v w="$with" -v o="$without" -v t="$recorded" 'BEGIN { printf "%.3f ms more wall-clock time", (w - o) / t / 1e6 }')"

# The report on 1,000,000 attempts that repeat the first session recorded
# above (bench/server_million.sh).
server_million
teacher="postgresql://teacher@/quorvel?host=$PGHOST"
echo "report on 1,000,000 attempts in PostgreSQL: $(( $(best_of_five "$report" "$teacher") / 1000000 )) ms"
echo "  --csv:                                   $(( $(best_of_five "$report" --csv "$teacher") / 1000000 )) ms"
