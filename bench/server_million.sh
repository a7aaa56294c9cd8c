# shellcheck shell=bash
# Sourced by the benchmarks: fills the throwaway cluster of tests/pg_cluster.sh
# (pg_start first) with 1,000,000 attempts, 10,000 sessions of 100, from the
# first session recorded into it, whose 2,000 turns the server dealt: 1,999
# answered and the last left shown by the stop. The attempts repeat those
# answered turns, which the report's own marking confirms: attempt i is turn
# i % 1999 + 1, shown half a second before it was answered (a session's first
# at its start). Session s belongs to "student <s % 30>", has the seed
# 100000 + s and starts s hours after the hour 10,000 hours ago: the server
# refuses a session that starts more than a day past its clock. pg_start's
# PGUSER, the cluster's superuser, owns the record and inserts the rows,
# which no student's role may; the server fills itself, so only the report's
# rows cross the socket.
server_million() {
  psql -X -q -v ON_ERROR_STOP=1 >/dev/null <<'SQL'
CREATE TEMPORARY TABLE played AS
SELECT t.turn - 1 AS k, t.substance, t.facts, t.question_id, t.question,
  t.options, t.entry, t.answer, t.correct, t.settled, s.bank
FROM quorvel.turns AS t JOIN quorvel.sessions AS s ON s.id = t.session
WHERE s.id = (SELECT min(id) FROM quorvel.sessions) AND t.entry IS NOT NULL;
DO $$
BEGIN
  IF (SELECT count(*) FROM played WHERE k < 1999) <> 1999 THEN
    RAISE EXCEPTION 'the first session has % answered turns of its first 1,999',
      (SELECT count(*) FROM played WHERE k < 1999);
  END IF;
END $$;
INSERT INTO quorvel.sessions (uuid, student, seed, mode, started_at, bank)
OVERRIDING SYSTEM VALUE
SELECT gen_random_uuid(), 'student ' || (s % 30), 100000 + s, 'default',
  date_trunc('hour', now()) - interval '10000 hours' + s * interval '1 hour',
  (SELECT bank FROM played LIMIT 1)
FROM generate_series(0, 9999) AS s;
INSERT INTO quorvel.turns (session, turn, shown_at, answered_at, substance,
  facts, question_id, question, options, entry, answer, correct, settled)
SELECT sessions.id, i % 100 + 1,
  greatest(sessions.started_at,
           sessions.started_at + (i % 100) * interval '1 second'
             - interval '0.5 second'),
  sessions.started_at + (i % 100) * interval '1 second',
  p.substance, p.facts, p.question_id, p.question, p.options, p.entry,
  p.answer, p.correct, p.settled
FROM generate_series(0, 999999) AS i
  JOIN quorvel.sessions ON sessions.seed = 100000 + i / 100
  JOIN played AS p ON p.k = i % 1999;
VACUUM ANALYZE;
SQL
}
