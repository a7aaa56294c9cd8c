#!/usr/bin/env bash
# Who may do what in a PostgreSQL record, decided by the server: the setup
# file's grants and row-level security, and the marks and times that the
# server gives every row whatever a student sends, tried as each role
# concerned.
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
             'Conducts electricity: always', 8,
             'Is it more likely to be malleable or brittle?',
             'malleable / brittle', 1, 'malleable', 1, 1)"
}
# A turn that the classic bank composes, for the rows that try someone
# else's session: the server's marks alone would refuse any other.
honest="'Ionic', 'Primary bonding type: ionic', 2, 'q', 'o', 1, 'a', 1, 1"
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
  "INSERT INTO quorvel.turns VALUES ($bob_session, 2, now(), $honest)" "row-level security"
refused alice "insert a turn into bob's session by its uuid" \
  "INSERT INTO quorvel.turns VALUES (quorvel.own_session('$bob_uuid'), 2, now(),
     $honest)" "row-level security"
refused alice "change the mark" "UPDATE quorvel.application SET schema_version = 9" "$denied"
refused tess "add a session" \
  "INSERT INTO quorvel.sessions (uuid, seed, mode, started_at)
   VALUES (gen_random_uuid(), 1, 'default', now())" "$denied"
refused tess "add a turn" \
  "INSERT INTO quorvel.turns VALUES ($bob_session, 3, now(), $honest)" "$denied"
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
     now(), $honest)" "row-level security"

# The server's marks. Each row: what alice claims for one turn of her
# session (its kind, facts, question, entry, and correct and settled as she
# sends them), then what the server stores as correct|settled, and as the
# question|options|answer.
marked=44444444-4444-4444-8444-444444444444
out=$(session alice "$marked") || fail "alice adds a session to mark: $out"
metallic="'Metallic', 'Conducts electricity: always', 8"
server_turn='Is it more likely to be malleable or brittle?|malleable / brittle|malleable'
ionic_unsettled="'Ionic', E'Melting/boiling point: high\\nState at room temperature: solid\\nStructure: continuous', 9"
number=0
while IFS=';' read -r what turn entry claimed stored words; do
  [ -n "$what" ] || continue
  number=$((number + 1))
  out=$(as alice "INSERT INTO quorvel.turns (session, turn, answered_at, substance,
         facts, question_id, question, options, entry, answer, correct, settled)
       SELECT quorvel.own_session('$marked'), $number, now(), $turn,
         'forged question', 'forged / options', $entry, 'forged answer', $claimed") ||
    { fail "alice could not add $what: $out"; continue; }
  got=$(psql -X -A -t -c "SELECT correct, settled, question, options, answer FROM quorvel.turns
    WHERE session = (SELECT id FROM quorvel.sessions WHERE uuid = '$marked') AND turn = $number")
  [ "$got" = "$stored|$words" ] || fail "$what: stored '$got', not '$stored|$words'"
done <<ROWS
a wrong entry claimed correct;$metallic;2;1, 1;0|1;$server_turn
a right entry claimed wrong and unsettled;$metallic;1;0, 0;1|1;$server_turn
an entry past the options claimed correct;$metallic;7;1, 1;0|1;$server_turn
an unsettled turn claimed settled;$ionic_unsettled;3;1, 1;1|0;Will it conduct electricity?|always / never / only when not in solid form|only when not in solid form
an unsettled turn answered wrong;$ionic_unsettled;1;1, 1;0|0;Will it conduct electricity?|always / never / only when not in solid form|only when not in solid form
ROWS
# The reproducer: 500 turns that answer "low" for an ionic melting point,
# each claimed correct, and the attempts view as the teacher reads it.
out=$(as alice "INSERT INTO quorvel.turns (session, turn, answered_at, substance,
       facts, question_id, question, options, entry, answer, correct, settled)
     SELECT quorvel.own_session('$marked'), n, now(), 'Ionic',
       'Primary bonding type: ionic', 4, 'q', 'high / low', 2, 'low', 1, 1
     FROM generate_series(100, 599) AS n") || fail "alice could not add 500 turns: $out"
[ "$(as tess "SELECT count(*), sum(correct), sum(settled) FROM quorvel.attempts
  WHERE session_uuid = '$marked' AND turn >= 100")" = '500|0|500' ] ||
  fail "500 forged turns: $(as tess "SELECT count(*), sum(correct) FROM quorvel.attempts WHERE session_uuid = '$marked'")"

# A kind, facts or question that the bank does not have is refused.
not_composed='has no such turn'
while IFS=';' read -r what turn; do
  [ -n "$what" ] || continue
  refused alice "add $what" \
    "INSERT INTO quorvel.turns (session, turn, answered_at, substance, facts,
       question_id, question, options, entry, answer, correct, settled)
     VALUES (quorvel.own_session('$marked'), 1000, now(), $turn, 'q', 'o', 1,
       'a', 1, 1)" "$not_composed"
done <<ROWS
a kind the bank does not have;'Unobtainium', 'Conducts electricity: always', 8
facts the bank does not have;'Metallic', 'Made of: x', 8
facts of another kind;'Ionic', 'Conducts electricity: always', 8
facts with a line break too many;'Metallic', E'Conducts electricity: always\\n', 8
a question the bank does not have;'Metallic', 'Conducts electricity: always', 40
a question the facts already answer;'Metallic', 'Conducts electricity: always', 9
a turn of the bonding bank;'Metallic', 'Conducts electricity: in the solid and when melted', 8
ROWS
# The marking runs with the owner's rights on a search path of its own: an
# equality on text that a student plants in a writable public, and puts
# first in her own path, never lets a turn that the bank lacks through.
psql -X -q -c 'GRANT CREATE ON SCHEMA public TO PUBLIC' >/dev/null
out=$(as alice "CREATE FUNCTION public.same(text, text) RETURNS boolean
    LANGUAGE sql AS 'SELECT true';
  CREATE OPERATOR public.= (LEFTARG = text, RIGHTARG = text, FUNCTION = public.same)") ||
  fail "planting an equality: $out"
refused alice "add a turn the bank lacks through a planted equality" \
  "SET search_path = public, pg_catalog;
   INSERT INTO quorvel.turns (session, turn, substance, facts, question_id, entry)
   VALUES (quorvel.own_session('$marked'), 1001, 'Unobtainium', 'Made of: x', 8, 1)" "$not_composed"
psql -X -q -c 'DROP OPERATOR public.= (text, text); DROP FUNCTION public.same(text, text);
  REVOKE CREATE ON SCHEMA public FROM PUBLIC' >/dev/null || fail "removing the planted equality"

# The times are the server's: a student's own, however far off, is
# replaced by the server's clock, for a session and for a turn.
since=$(psql -X -A -t -c "SELECT now()")
number=0
for when in "'infinity'" "'-infinity'" "'294276-01-01'" "'0100-01-01 BC'" "'1969-12-31 23:59:59+00'" "now() - interval '30 days'" "now() + interval '2 days'"; do
  number=$((number + 1))
  uuid=66666666-6666-4666-8666-$(printf '%012d' "$number")
  out=$(as alice "INSERT INTO quorvel.sessions (uuid, seed, mode, started_at, bank)
     VALUES ('$uuid', 1, 'default', $when,
       (SELECT id FROM quorvel.banks WHERE name = 'classic'));
     INSERT INTO quorvel.turns (session, turn, answered_at, substance, facts,
       question_id, question, options, entry, answer, correct, settled)
     VALUES (quorvel.own_session('$uuid'), 1, $when, $metallic, 'q', 'o', 1,
       'a', 1, 1)") || { fail "alice could not start a session at $when: $out"; continue; }
  [ "$(psql -X -A -t -c "SELECT s.started_at >= '$since' AND s.started_at <= now()
        AND t.answered_at >= s.started_at AND t.answered_at <= now()
      FROM quorvel.sessions AS s JOIN quorvel.turns AS t ON t.session = s.id
      WHERE s.uuid = '$uuid'")" = t ] ||
    fail "a session and a turn at $when keep a time not the server's: $(psql -X -A -t -c "SELECT started_at FROM quorvel.sessions WHERE uuid = '$uuid'")"
done
# The server's marks are its own: no student may call them.
refused alice "call the marking" "SELECT quorvel.mark_turn()" "$denied"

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
# A bank installed without its turns, as the statements of an audit from
# before the server's marks install one: its turns are refused, saying how.
psql -X -q -v ON_ERROR_STOP=1 -c "INSERT INTO quorvel.banks (sha256, name, title, text)
  VALUES (encode(sha256(convert_to('bare', 'UTF8')), 'hex'), 'bare', 'bare', 'bare')" >/dev/null ||
  fail "installing a bank without its turns"
bare=55555555-5555-4555-8555-555555555555
out=$(as alice "INSERT INTO quorvel.sessions (uuid, seed, mode, started_at, bank)
  VALUES ('$bare', 1, 'bank', now(), (SELECT id FROM quorvel.banks WHERE name = 'bare'))") ||
  fail "alice starts a session of the bank bare: $out"
refused alice "add a turn to a bank whose turns the server lacks" \
  "INSERT INTO quorvel.turns (session, turn, substance, facts, question_id, entry)
   VALUES (quorvel.own_session('$bare'), 1, $metallic, 1)" \
  "holds no turns of the bank bare ([0-9a-f]*); its administrator installs it again with: quorvel-audit --bank FILE --sql"

# The teacher reads everything.
first_two="session IN (SELECT id FROM quorvel.sessions WHERE uuid IN ('$alice_uuid', '$bob_uuid'))"
[ "$(as tess "SELECT count(*) FROM quorvel.turns WHERE $first_two")" = 2 ] || fail "tess does not see both turns"
[ "$(as tess "SELECT string_agg(student, ',' ORDER BY student) FROM quorvel.attempts
  WHERE session_uuid IN ('$alice_uuid', '$bob_uuid')")" = alice,bob ] ||
  fail "tess does not read the attempts view"
# Nothing refused above changed a row.
[ "$(psql -X -A -t -c "SELECT count(*), sum(correct) FROM quorvel.turns WHERE $first_two")" = '2|2' ] ||
  fail "a refused statement changed the turns"
[ "$(psql -X -A -t -c "SELECT count(*) FROM quorvel.turns")" = $((2 + 5 + 500 + 7)) ] ||
  fail "a refused turn was stored: $(psql -X -A -t -c "SELECT count(*) FROM quorvel.turns")"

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
[ "$(PGDATABASE=old as tess "SELECT student, seed, turn, bank, facts, correct, settled FROM quorvel.attempts")" = 'alice|3|1|classic|Made of: x|1|1' ] ||
  fail "the upgrade: the old session: $(PGDATABASE=old as tess "SELECT * FROM quorvel.attempts")"
out=$(PGDATABASE=old session alice 33333333-3333-4333-8333-333333333333) ||
  fail "alice adds a session after the upgrade: $out"

# A server of version 3 from before the server's marks: the setup file run
# again keeps every session and turn with its stored marks, forged ones
# included, and marks every turn added after.
psql -X -q -d postgres -c 'CREATE DATABASE three' >/dev/null || fail "CREATE DATABASE three"
export PGDATABASE=three
psql -X -q -v ON_ERROR_STOP=1 -f "$here/postgresql_version3.sql" >/dev/null 2>&1 ||
  fail "the version 3 setup"
out=$(session alice "$alice_uuid" && session bob "$bob_uuid" &&
  as alice "INSERT INTO quorvel.turns (session, turn, answered_at, substance, facts,
    question_id, question, options, entry, answer, correct, settled)
  VALUES (quorvel.own_session('$alice_uuid'), 1, '2001-02-03 04:05:06+00', 'Metallic',
    'Conducts electricity: always', 8, 'q', 'malleable / brittle', 2, 'malleable', 1, 1),
    (quorvel.own_session('$alice_uuid'), 2, now(), 'Ionic', 'Made of: x', 4,
    'q', 'high / low', 2, 'high', 1, 0)") || fail "alice records on version 3: $out"
before=$(as tess "SELECT student, turn, answered_at, facts, entry, correct, settled
  FROM quorvel.attempts ORDER BY student, turn; SELECT count(*) FROM quorvel.sessions")
psql -X -q -v ON_ERROR_STOP=1 -f "$1" >/dev/null 2>&1 || fail "the upgrade from version 3"
[ "$(as tess "SELECT student, turn, answered_at, facts, entry, correct, settled
  FROM quorvel.attempts ORDER BY student, turn; SELECT count(*) FROM quorvel.sessions")" = "$before" ] ||
  fail "the upgrade from version 3 changed a row: $(as tess "SELECT * FROM quorvel.attempts")"
[ "$(as tess "SELECT count(*) FROM quorvel.sessions")" = 2 ] || fail "the upgrade from version 3 lost a session"
out=$(turn alice "$alice_uuid" 3 && turn bob "$bob_uuid" 1 &&
  as alice "INSERT INTO quorvel.turns (session, turn, substance, facts, question_id, entry)
    VALUES (quorvel.own_session('$alice_uuid'), 4, 'Metallic',
      'Conducts electricity: always', 8, 2)") ||
  fail "alice and bob record after the upgrade from version 3: $out"
[ "$(as tess "SELECT string_agg(student || turn || ':' || correct, ' ' ORDER BY student, turn)
  FROM quorvel.attempts")" = 'alice1:1 alice2:1 alice3:1 alice4:0 bob1:1' ] ||
  fail "after the upgrade from version 3: $(as tess "SELECT student, turn, correct FROM quorvel.attempts")"
refused alice "add a turn its bank cannot compose after the upgrade from version 3" \
  "INSERT INTO quorvel.turns (session, turn, substance, facts, question_id, entry)
   VALUES (quorvel.own_session('$alice_uuid'), 5, 'Ionic', 'Made of: x', 4, 1)" "$not_composed"
export PGDATABASE=quorvel

# The check of a turn's session, and the finding of a session by its UUID,
# run with the owner's rights on a search path of their own: equalities on
# bigint and uuid that a student plants in a writable public, and puts
# first in her own path, neither let her add a turn to another student's
# session nor find a session that no UUID of hers names.
psql -X -q -c 'GRANT CREATE ON SCHEMA public TO PUBLIC' >/dev/null
out=$(as alice "CREATE FUNCTION public.always(bigint, bigint) RETURNS boolean
    LANGUAGE sql AS 'SELECT true';
  CREATE OPERATOR public.= (LEFTARG = bigint, RIGHTARG = bigint, FUNCTION = public.always);
  CREATE FUNCTION public.always(uuid, uuid) RETURNS boolean
    LANGUAGE sql AS 'SELECT true';
  CREATE OPERATOR public.= (LEFTARG = uuid, RIGHTARG = uuid, FUNCTION = public.always)") ||
  fail "planting equalities on bigint and uuid: $out"
refused alice "insert a turn into bob's session through a planted equality" \
  "SET search_path = public, pg_catalog;
   INSERT INTO quorvel.turns VALUES ($bob_session, 6, now(), $honest)" "row-level security"
out=$(as alice "SET search_path = public, pg_catalog;
  SELECT quorvel.own_session('99999999-9999-4999-8999-999999999999') IS NULL") &&
  [ "$out" = t ] || fail "a planted equality found alice a session by a UUID of none: $out"
psql -X -q -c 'DROP OPERATOR public.= (bigint, bigint); DROP FUNCTION public.always(bigint, bigint);
  DROP OPERATOR public.= (uuid, uuid); DROP FUNCTION public.always(uuid, uuid);
  REVOKE CREATE ON SCHEMA public FROM PUBLIC' >/dev/null || fail "removing the planted equalities"

[ "$failures" -eq 0 ] || exit 1
echo "every role can do exactly what it may"
