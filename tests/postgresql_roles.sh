#!/usr/bin/env bash
# Who may do what in a PostgreSQL record, decided by the server: the setup
# file's grants and row-level security, tried as each role concerned.
# Usage: postgresql_roles.sh SETUP_SQL
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/pg_cluster.sh
. "$here/pg_cluster.sh"
trap pg_stop EXIT
pg_start "$1"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs SQL as a role; prints what psql printed, and returns its status.
as() {
  local role=$1 sql=$2
  psql -X -q -A -t -v ON_ERROR_STOP=1 -U "$role" -c "$sql" 2>&1
}

psql -X -q -v ON_ERROR_STOP=1 >/dev/null <<'SQL' || { echo "FAIL: roles"; exit 1; }
CREATE ROLE alice LOGIN IN ROLE quorvel_student;
CREATE ROLE bob LOGIN IN ROLE quorvel_student;
CREATE ROLE tess LOGIN IN ROLE quorvel_teacher;
CREATE ROLE eve LOGIN;
SQL

session() {  # ROLE UUID: a session of ROLE's own, as the quiz adds one
  as "$1" "INSERT INTO quorvel.sessions (uuid, seed, mode, started_at, bank)
           VALUES ('$2', 7, 'strict', now(),
             (SELECT id FROM quorvel.banks WHERE name = 'classic'))"
}
turn() {  # ROLE UUID TURN: a turn in the session UUID, as the quiz adds one
  as "$1" "INSERT INTO quorvel.turns (session, turn, answered_at, substance,
             facts, question_id, question, options, entry, answer, correct, settled)
           VALUES (quorvel.own_session('$2'), $3, now(), 'Metallic',
             'Primary bonding type: metallic', 8, 'Is it malleable?',
             'malleable / brittle', 1, 'malleable', 1, 1)"
}
alice_uuid=11111111-1111-4111-8111-111111111111
bob_uuid=22222222-2222-4222-8222-222222222222

# What a student does in a quiz works.
out=$(session alice "$alice_uuid") || fail "alice adds her session: $out"
out=$(turn alice "$alice_uuid" 1) || fail "alice adds a turn to her session: $out"
out=$(session bob "$bob_uuid") || fail "bob adds his session: $out"
out=$(turn bob "$bob_uuid" 1) || fail "bob adds a turn to his session: $out"
[ "$(psql -X -A -t -c "SELECT student FROM quorvel.sessions WHERE uuid = '$alice_uuid'")" = alice ] ||
  fail "alice's session is not recorded as hers"
bob_session=$(psql -X -A -t -c "SELECT id FROM quorvel.sessions WHERE uuid = '$bob_uuid'")

# Each row: the role, what it tries, and how the server refuses it.
refused() {
  local role=$1 what=$2 sql=$3 reason=$4 out
  if out=$(as "$role" "$sql"); then
    fail "$role could $what: $out"
  elif ! grep -q "$reason" <<<"$out"; then
    fail "$role was refused $what, but not for '$reason': $out"
  fi
}
denied='permission denied'
refused alice "read bob's turns" "SELECT * FROM quorvel.turns WHERE session = $bob_session" "$denied"
refused alice "read bob's sessions" "SELECT * FROM quorvel.sessions" "$denied"
refused alice "read the attempts view" "SELECT * FROM quorvel.attempts" "$denied"
refused alice "update her own turns" "UPDATE quorvel.turns SET correct = 1" "$denied"
refused alice "delete her own turns" "DELETE FROM quorvel.turns" "$denied"
refused alice "update her own sessions" "UPDATE quorvel.sessions SET seed = 1" "$denied"
refused alice "add a session in bob's name" \
  "INSERT INTO quorvel.sessions (uuid, student, seed, mode, started_at)
   VALUES (gen_random_uuid(), 'bob', 1, 'default', now())" "$denied"
refused alice "insert a turn into bob's session by its id" \
  "INSERT INTO quorvel.turns VALUES ($bob_session, 2, now(), 'Ionic', 'x', 0,
     'q', 'o', 1, 'a', 1, 1)" "row-level security"
refused alice "insert a turn into bob's session by its uuid" \
  "INSERT INTO quorvel.turns VALUES (quorvel.own_session('$bob_uuid'), 2, now(),
     'Ionic', 'x', 0, 'q', 'o', 1, 'a', 1, 1)" "row-level security"
refused alice "change the mark" "UPDATE quorvel.application SET schema_version = 9" "$denied"
refused tess "add a session" \
  "INSERT INTO quorvel.sessions (uuid, seed, mode, started_at)
   VALUES (gen_random_uuid(), 1, 'default', now())" "$denied"
refused tess "add a turn" \
  "INSERT INTO quorvel.turns VALUES ($bob_session, 3, now(), 'Ionic', 'x', 0,
     'q', 'o', 1, 'a', 1, 1)" "$denied"
refused tess "delete a turn" "DELETE FROM quorvel.turns" "$denied"
refused tess "change a turn" "UPDATE quorvel.turns SET correct = 0" "$denied"
refused eve "read the turns" "SELECT * FROM quorvel.turns" "$denied"
refused eve "read the mark" "SELECT * FROM quorvel.application" "$denied"
refused eve "add a session" \
  "INSERT INTO quorvel.sessions (uuid, seed, mode, started_at)
   VALUES (gen_random_uuid(), 1, 'default', now())" "$denied"
refused eve "find a session" "SELECT quorvel.own_session('$alice_uuid')" "$denied"
# SET ROLE changes current_user, not session_user: still alice's own rows.
refused alice "add a turn to bob's session after SET ROLE" \
  "SET ROLE quorvel_student; INSERT INTO quorvel.turns VALUES ($bob_session, 4,
     now(), 'Ionic', 'x', 0, 'q', 'o', 1, 'a', 1, 1)" "row-level security"

# Times outside 1970 to a day past the server's clock are refused.
for when in "'infinity'" "'-infinity'" "'294276-01-01'" "'0100-01-01 BC'" "'1969-12-31 23:59:59+00'" "now() + interval '2 days'"; do
  refused alice "start a session at $when" \
    "INSERT INTO quorvel.sessions (uuid, seed, mode, started_at, bank)
     VALUES (gen_random_uuid(), 1, 'default', $when,
       (SELECT id FROM quorvel.banks WHERE name = 'classic'))" "sessions_started_at_check"
done
refused alice "answer a turn in the year 294276" \
  "INSERT INTO quorvel.turns (session, turn, answered_at, substance, facts,
     question_id, question, options, entry, answer, correct, settled)
   VALUES (quorvel.own_session('$alice_uuid'), 9, '294276-01-01', 'Metallic',
     'x', 8, 'q', 'o', 1, 'a', 1, 1)" "turns_answered_at_check"

# Banks are installed by the owner alone, and every one must be its text's.
install='INSERT INTO quorvel.banks (sha256, name, title, text)
  VALUES (encode(sha256(convert_to($$x$$, $$UTF8$$)), $$hex$$), $$x$$, $$x$$, $$x$$)'
refused alice "install a bank" "$install" "$denied"
refused tess "install a bank" "$install" "$denied"
refused alice "change a bank" "UPDATE quorvel.banks SET text = 'y'" "$denied"
refused postgres "install a bank under another text's SHA-256" \
  "INSERT INTO quorvel.banks (sha256, name, title, text) VALUES (repeat('0', 64),
     'x', 'x', 'x')" "violates check constraint"
[ "$(as alice "SELECT string_agg(name, ',' ORDER BY name) FROM quorvel.banks")" = bonding,classic ] ||
  fail "alice does not read the installed banks"

# The teacher reads everything.
[ "$(as tess "SELECT count(*) FROM quorvel.turns")" = 2 ] || fail "tess does not see both turns"
[ "$(as tess "SELECT string_agg(student, ',' ORDER BY student) FROM quorvel.attempts")" = alice,bob ] ||
  fail "tess does not read the attempts view"
# Nothing refused above changed a row.
[ "$(psql -X -A -t -c "SELECT count(*), sum(correct) FROM quorvel.turns")" = '2|2' ] ||
  fail "a refused statement changed the turns"

# The setup file run again by the owner changes nothing and keeps every
# row; so does a bank's install run twice.
before=$(psql -X -A -t -c "SELECT count(*) FROM quorvel.sessions; SELECT count(*) FROM quorvel.turns; SELECT count(*) FROM quorvel.banks")
psql -X -q -v ON_ERROR_STOP=1 -f "$1" >/dev/null 2>&1 || fail "the setup file run again"
[ "$(psql -X -A -t -c "SELECT count(*) FROM quorvel.sessions; SELECT count(*) FROM quorvel.turns; SELECT count(*) FROM quorvel.banks")" = "$before" ] ||
  fail "the setup file run again changed the rows"
[ "$(psql -X -A -t -c "SELECT schema_version FROM quorvel.application")" = 3 ] ||
  fail "the record is not of version 3"

# A server of version 2, from before banks: the setup file run again
# upgrades it in place, its sessions kept as the classic bank's.
psql -X -q -d postgres -c 'CREATE DATABASE old' >/dev/null || fail "CREATE DATABASE old"
PGDATABASE=old psql -X -q -v ON_ERROR_STOP=1 -f "$here/postgresql_version2.sql" >/dev/null 2>&1 ||
  fail "the version 2 setup"
PGDATABASE=old as alice "INSERT INTO quorvel.sessions (uuid, seed, mode, started_at)
  VALUES ('$alice_uuid', 3, 'default', now());
  INSERT INTO quorvel.turns (session, turn, answered_at, substance, facts,
    question_id, question, options, entry, answer, correct, settled)
  VALUES (quorvel.own_session('$alice_uuid'), 1, now(), 'Ionic', 'Made of: x', 4,
    'q', 'high / low', 1, 'high', 1, 1)" >/dev/null || fail "alice records on version 2"
PGDATABASE=old psql -X -q -v ON_ERROR_STOP=1 -f "$1" >/dev/null 2>&1 || fail "the upgrade"
[ "$(PGDATABASE=old psql -X -A -t -c "SELECT schema_version FROM quorvel.application")" = 3 ] ||
  fail "the upgrade: not version 3"
[ "$(PGDATABASE=old as tess "SELECT student, seed, turn, bank FROM quorvel.attempts")" = 'alice|3|1|classic' ] ||
  fail "the upgrade: the old session: $(PGDATABASE=old as tess "SELECT * FROM quorvel.attempts")"
out=$(PGDATABASE=old session alice 33333333-3333-4333-8333-333333333333) ||
  fail "alice adds a session after the upgrade: $out"

[ "$failures" -eq 0 ] || exit 1
echo "every role can do exactly what it may"
