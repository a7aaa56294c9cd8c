#!/usr/bin/env bash
# Measures the PostgreSQL record on a throwaway local cluster (Unix socket):
# the wall-clock cost of recording a turn into the server, against the same
# session unrecorded, and quorvel-report on a server record of 1,000,000
# attempts (10,000 sessions of 100), filled by the server itself, the best of
# five runs. The cluster keeps fsync on, as a school's server would.
# Usage: bench/postgresql_bench.sh [build-dir]   (default: build-bench)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-bench}
quorvel=$(realpath "$build/quorvel")
report=$(realpath "$build/quorvel-report")
setup=$(realpath doc/quorvel-postgresql.sql)
# shellcheck source=tests/pg_cluster.sh
. tests/pg_cluster.sh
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

# The 1,000,000 attempts repeat the real turns that the quiz recorded
# above, which the report's own marking confirms: attempt i is turn
# i % 1999 + 1 of that session. Session s belongs to "student <s % 30>" and
# has the seed 100000 + s.
psql -X -q -v ON_ERROR_STOP=1 >/dev/null <<'SQL'
CREATE TEMPORARY TABLE played AS
SELECT t.turn - 1 AS k, t.substance, t.facts, t.question_id, t.question,
  t.options, t.entry, t.answer, t.correct, t.settled, s.bank
FROM quorvel.turns AS t JOIN quorvel.sessions AS s ON s.id = t.session;
INSERT INTO quorvel.sessions (uuid, student, seed, mode, started_at, bank)
OVERRIDING SYSTEM VALUE
SELECT gen_random_uuid(), 'student ' || (s % 30), 100000 + s, 'default',
  timestamptz '2026-03-09 10:00:00+00' + s * interval '1 hour',
  (SELECT bank FROM played LIMIT 1)
FROM generate_series(0, 9999) AS s;
INSERT INTO quorvel.turns (session, turn, answered_at, substance, facts,
  question_id, question, options, entry, answer, correct, settled)
SELECT sessions.id, i % 100 + 1,
  sessions.started_at + (i % 100) * interval '1 second',
  p.substance, p.facts, p.question_id, p.question, p.options, p.entry,
  p.answer, p.correct, p.settled
FROM generate_series(0, 999999) AS i
  JOIN quorvel.sessions ON sessions.seed = 100000 + i / 100
  JOIN played AS p ON p.k = i % 1999;
VACUUM ANALYZE;
SQL
teacher="postgresql://teacher@/quorvel?host=$PGHOST"
echo "report on 1,000,000 attempts in PostgreSQL: $(( $(best_of_five "$report" "$teacher") / 1000000 )) ms"
echo "  --csv:                                   $(( $(best_of_five "$report" --csv "$teacher") / 1000000 )) ms"
