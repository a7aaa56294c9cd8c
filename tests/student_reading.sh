#!/usr/bin/env bash
# What a student reads of a PostgreSQL record: its own sessions and turns
# (quorvel.my_attempts) and the other students' counts per item
# (quorvel.item_counts), and nothing else, tried as the students, a teacher
# and a role of neither, through psql and through the practice reader, on a
# throwaway cluster (tests/pg_cluster.sh).
# Usage: student_reading.sh QUORVEL QUORVEL_PRACTICE_READ SETUP_SQL
set -uo pipefail
quorvel=$(realpath "$1")
practice=$(realpath "$2")
setup=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/pg_cluster.sh
. "$here/pg_cluster.sh"
dir=$(mktemp -d)
trap 'pg_stop; rm -rf "$dir"' EXIT
cd "$dir" || exit 1
pg_start "$setup"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Runs SQL as a role in database $db; prints what psql printed, and returns
# its status.
db=quorvel
as() {
  local role=$1 sql=$2
  psql -X -q -A -t -v ON_ERROR_STOP=1 -d "$db" -U "$role" -c "$sql" 2>&1
}
owner() { psql -X -q -A -t -v ON_ERROR_STOP=1 -d "$db" -c "$1" 2>&1; }
refused() {  # ROLE WHAT SQL REASON
  local out
  if out=$(as "$1" "$3"); then
    fail "$1 could $2: $out"
  elif ! grep -q "$4" <<<"$out"; then
    fail "$1 was refused $2, but not for '$4': $out"
  fi
}
quiz() { timeout 120 "$quorvel" "$@"; }
uri() { echo "postgresql://$1@/$db?host=$PGHOST"; }

psql -X -q -v ON_ERROR_STOP=1 >/dev/null <<'SQL' || { echo "FAIL: roles"; exit 1; }
CREATE ROLE a LOGIN IN ROLE quorvel_student;
CREATE ROLE b LOGIN IN ROLE quorvel_student;
CREATE ROLE c1 LOGIN IN ROLE quorvel_student;
CREATE ROLE c2 LOGIN IN ROLE quorvel_student;
CREATE ROLE c3 LOGIN IN ROLE quorvel_student;
CREATE ROLE c4 LOGIN IN ROLE quorvel_student;
CREATE ROLE c5 LOGIN IN ROLE quorvel_student;
CREATE ROLE c6 LOGIN IN ROLE quorvel_student;
CREATE ROLE tess LOGIN IN ROLE quorvel_teacher;
CREATE ROLE eve LOGIN;
SQL
# The students here are dealt more turns a minute than the server allows one.
owner 'UPDATE quorvel.limits SET sessions_an_hour = 100000, turns_a_minute = 100000' >/dev/null ||
  { echo "FAIL: raising the limits"; exit 1; }
classic=$(owner "SELECT sha256 FROM quorvel.banks WHERE name = 'classic'")
bonding=$(owner "SELECT sha256 FROM quorvel.banks WHERE name = 'bonding'")
# The database of known counts, copied before anyone's session, holds the
# turns that its fixture stores and the quiz's there alone.
pg_fresh counts || fail "CREATE DATABASE counts"

# The columns of my_attempts, and the same from the tables as their owner
# reads them, for one student: her sessions, each with its answered turns.
columns='session_uuid, seed, mode, started_at, bank, turn, answered_at, substance,
  facts, question_id, entry, correct, settled'
order='ORDER BY session_uuid, turn'
mine="SELECT $columns FROM quorvel.my_attempts() $order"
tables() {  # STUDENT
  owner "SELECT $columns FROM (SELECT s.uuid AS session_uuid, s.seed, s.mode,
      floor(extract(epoch FROM s.started_at))::bigint AS started_at,
      b.sha256 AS bank, t.turn,
      floor(extract(epoch FROM t.answered_at))::bigint AS answered_at,
      t.substance, t.facts, t.question_id, t.entry, t.correct, t.settled
    FROM quorvel.sessions AS s JOIN quorvel.banks AS b ON b.id = s.bank
      LEFT JOIN quorvel.turns AS t ON t.session = s.id AND t.entry IS NOT NULL
    WHERE s.student = '$1') AS own $order"
}

# --- A student's own rows, recorded by the real quiz ------------------------
# The server deals the turns; each session ends at a stop, its last turn
# shown and not answered.
printf '1\n2\n1\n0\n' | quiz --record "$(uri a)" >/dev/null 2>err.txt ||
  fail "a records a classic session: $(cat err.txt)"
printf '2\n1\n0\n' | quiz --record "$(uri a)" --bank bonding >/dev/null 2>err.txt ||
  fail "a records a bonding session: $(cat err.txt)"
echo 0 | quiz --record "$(uri a)" >/dev/null 2>err.txt ||
  fail "a records a session without turns: $(cat err.txt)"
printf '1\n1\n1\n0\n' | quiz --record "$(uri b)" --strict >/dev/null 2>err.txt ||
  fail "b records a strict session: $(cat err.txt)"
printf '1\n2\n0\n' | quiz --record "$(uri b)" --bank bonding >/dev/null 2>err.txt ||
  fail "b records a bonding session: $(cat err.txt)"
# Each row: the student, then as the owner reads them: sessions, answered
# turns, turns shown and not answered, sessions not ended.
while read -r student want; do
  [ -n "$student" ] || continue
  out=$(owner "SELECT count(DISTINCT s.id), count(t.entry),
      count(*) FILTER (WHERE t.turn IS NOT NULL AND t.entry IS NULL),
      count(DISTINCT s.id) FILTER (WHERE s.ended_at IS NULL)
    FROM quorvel.sessions AS s LEFT JOIN quorvel.turns AS t ON t.session = s.id
    WHERE s.student = '$student'")
  [ "$out" = "$want" ] || fail "$student's record is '$out', not '$want'"
done <<ROWS
a 3|5|3|0
b 2|5|2|0
ROWS
# a's classic sessions: the one with answered turns, and the one stopped at
# its first.
a_classic=$(owner "SELECT s.uuid FROM quorvel.sessions AS s JOIN quorvel.turns AS t ON t.session = s.id
  WHERE s.student = 'a' AND t.entry IS NOT NULL
    AND s.bank = (SELECT id FROM quorvel.banks WHERE name = 'classic') GROUP BY s.uuid")
a_stopped=$(owner "SELECT s.uuid FROM quorvel.sessions AS s WHERE s.student = 'a'
  AND NOT EXISTS (SELECT FROM quorvel.turns AS t WHERE t.session = s.id AND t.entry IS NOT NULL)")

# --- Turns dealt and not answered, through the functions --------------------
# a is dealt a turn and leaves it (open), and answers two turns and is
# dealt a third (half). The server gives a deal's turn, and an answer's
# verdict, to the call after the one that stored it.
open=88888888-8888-4888-8888-000000000001
half=88888888-8888-4888-8888-000000000002
dealt() {  # SESSION: "TURN QUESTION_ID" of the turn dealt in it
  as a "SELECT * FROM quorvel.deal('$1')" >/dev/null
  as a "SELECT turn || ' ' || question_id FROM quorvel.deal('$1')"
}
answered() {  # SESSION TURN QUESTION_ID: a answers 1, and the next call tells the verdict
  as a "SELECT * FROM quorvel.answer('$1', $2, $3, 1)" >/dev/null
  [ "$(as a "SELECT count(*) FROM quorvel.answer('$1', $2, $3, 1)")" = 1 ]
}
for session in "$open" "$half"; do
  out=$(as a "SELECT quorvel.begin_session('$session', 'default', '$classic')") ||
    fail "a begins $session: $out"
done
out=$(dealt "$open")
[ "${out%% *}" = 1 ] || fail "a is dealt turn 1 of open: '$out'"
read -r turn question <<<"$(dealt "$half")"
[ "$turn" = 1 ] && answered "$half" 1 "$question" || fail "a answers turn 1 of half: '$turn $question'"
read -r turn question <<<"$(dealt "$half")"
[ "$turn" = 2 ] || fail "a is dealt turn 2 of half: '$turn $question'"
# An answer in a's own transaction, not yet committed: the calls tell
# nothing of it, and neither does my_attempts; the same answer committed
# is read.
before=$(as a "$mine")
out=$(as a "BEGIN; SELECT * FROM quorvel.answer('$half', 2, $question, 1);
  SELECT * FROM quorvel.answer('$half', 2, $question, 1); $mine; ROLLBACK")
status=$?
[ "$status $out" = "0 $before" ] ||
  fail "my_attempts in the transaction that answered turn 2 of half: status $status, $(diff <(echo "$before") <(echo "$out"))"
[ "$(owner "SELECT entry IS NULL FROM quorvel.turns WHERE turn = 2
    AND session = (SELECT id FROM quorvel.sessions WHERE uuid = '$half')")" = t ] ||
  fail "turn 2 of half is answered after the rollback"
answered "$half" 2 "$question" || fail "a answers turn 2 of half"
read -r turn question <<<"$(dealt "$half")"
[ "$turn" = 3 ] || fail "a is dealt turn 3 of half: '$turn $question'"
[ "$(owner "SELECT string_agg(t.turn || ':' || coalesce(t.entry::text, '-')
      || ':' || (t.shown_at IS NOT NULL), ' ' ORDER BY s.uuid, t.turn)
    FROM quorvel.turns AS t JOIN quorvel.sessions AS s ON s.id = t.session
    WHERE s.uuid IN ('$open', '$half')")" = "1:-:true 1:1:true 2:1:true 3:-:true" ] ||
  fail "the turns of open and half are not as a was dealt and answered them"
# Each row: the session, then what my_attempts gives of it: its answered
# turns' numbers, and for one without any a single row of no turn, which
# shows nothing of the turn dealt (open) or stopped at.
while read -r session want; do
  [ -n "$session" ] || continue
  out=$(as a "SELECT string_agg(coalesce(turn::text, 'none'), ' ' ORDER BY turn),
      bool_and(turn IS NOT NULL OR num_nulls(answered_at, substance, facts, question_id,
        entry, correct, settled) = 7)
    FROM quorvel.my_attempts() WHERE session_uuid = '$session'")
  [ "$out" = "$want" ] || fail "my_attempts gives of $session '$out', not '$want'"
done <<ROWS
$a_classic 1 2 3|t
$a_stopped none|t
$open none|t
$half 1 2|t
ROWS

a_rows=$(tables a)
for student in a b; do
  out=$(as "$student" "$mine") || fail "$student calls my_attempts: $out"
  [ "$out" = "$(tables "$student")" ] ||
    fail "my_attempts as $student is not $student's rows: $out"
done
b_uuids=$(owner "SELECT string_agg(uuid::text, '|') FROM quorvel.sessions WHERE student = 'b'")
grep -Eq "$b_uuids" <<<"$a_rows" && fail "a's rows hold one of b's sessions"

# Every way a student might reach another's rows gives its own, or is
# refused. Each row: what a tries, and the SQL before the call (or the
# call itself, with "call" for my_attempts as above).
while IFS=';' read -r what sql; do
  [ -n "$what" ] || continue
  out=$(as a "$sql; $mine") || { fail "a could not call my_attempts after $what: $out"; continue; }
  [ "$out" = "$a_rows" ] || fail "my_attempts after $what is not a's rows: $out"
done <<ROWS
SET ROLE to the students' group;SET ROLE quorvel_student
SET LOCAL ROLE in a transaction;BEGIN; SET LOCAL ROLE quorvel_student
a search path of the student's own;SET search_path = quorvel, public
ROWS
refused a "SET ROLE to b" "SET ROLE b; $mine" "permission denied to set role"
refused a "SET SESSION AUTHORIZATION to b" "SET SESSION AUTHORIZATION b; $mine" \
  "permission denied to set session authorization"
refused a "SET ROLE to the teachers" "SET ROLE quorvel_teacher; $mine" "permission denied to set role"
refused a "call my_attempts with a student's name" "SELECT * FROM quorvel.my_attempts('b')" \
  "function quorvel.my_attempts(unknown) does not exist"
refused a "call item_counts with a student's name" \
  "SELECT * FROM quorvel.item_counts('$bonding', 'b')" "function quorvel.item_counts(unknown, unknown) does not exist"
# b's bank, and banks that are none, give a no counts: b alone is the other.
for bank in "'$bonding'" "'$classic'" "NULL" "''" "'$bonding'' OR true --'" "(SELECT '$bonding')"; do
  out=$(as a "SELECT * FROM quorvel.item_counts($bank)") || fail "a calls item_counts($bank): $out"
  [ -z "$out" ] || fail "item_counts($bank) as a gives rows of b's: $out"
done

# The functions themselves: SECURITY DEFINER, owned by the schema's owner,
# with a pinned search path, and callable by students alone.
for f in 'quorvel.my_attempts()' 'quorvel.item_counts(text)'; do
  [ "$(owner "SELECT p.prosecdef, p.proowner = n.nspowner, p.proconfig
      FROM pg_proc AS p JOIN pg_namespace AS n ON n.oid = p.pronamespace
      WHERE p.oid = '$f'::regprocedure")" = 't|t|{"search_path=pg_catalog, pg_temp"}' ] ||
    fail "$f is not a definer's function of the schema's owner with a pinned path"
  [ "$(owner "SELECT count(*) FROM pg_proc, aclexplode(proacl) AS acl
      WHERE oid = '$f'::regprocedure AND acl.grantee = 0")" = 0 ] ||
    fail "PUBLIC may call $f"
  [ "$(owner "SELECT has_function_privilege('a', '$f', 'EXECUTE'),
      has_function_privilege('tess', '$f', 'EXECUTE'),
      has_function_privilege('eve', '$f', 'EXECUTE')")" = 't|f|f' ] ||
    fail "who may call $f"
done
refused tess "call my_attempts" "SELECT * FROM quorvel.my_attempts()" "permission denied for function my_attempts"
refused tess "call item_counts" "SELECT * FROM quorvel.item_counts('$classic')" "permission denied for function item_counts"
refused eve "call my_attempts" "SELECT * FROM quorvel.my_attempts()" "permission denied"
refused eve "call item_counts" "SELECT * FROM quorvel.item_counts('$classic')" "permission denied"

# --- The practice reader, as a and as others --------------------------------
# What the reader gives a, from the tables.
expected_own() {  # STUDENT
  owner "SELECT 'bank ' || b.sha256 || ' ' || b.name FROM quorvel.banks AS b
      WHERE b.id IN (SELECT bank FROM quorvel.sessions WHERE student = '$1');
    SELECT 'session ' || s.uuid || ' $1 ' || s.seed || ' ' || s.mode || ' ' || b.sha256
        || ' ' || floor(extract(epoch FROM s.started_at))::bigint
      FROM quorvel.sessions AS s JOIN quorvel.banks AS b ON b.id = s.bank
      WHERE s.student = '$1';
    SELECT 'attempt ' || s.uuid || ' ' || t.turn || ' ' || t.substance || ' '
        || t.question_id || ' ' || t.entry || ' ' || t.correct || ' ' || t.settled || ' '
        || floor(extract(epoch FROM t.answered_at))::bigint || ' '
        || replace(t.facts, E'\n', ' | ')
      FROM quorvel.turns AS t JOIN quorvel.sessions AS s ON s.id = t.session
      WHERE s.student = '$1' AND t.entry IS NOT NULL" | sort
}
for student in a b; do
  "$practice" "$(uri "$student")" >own.txt 2>err.txt || fail "the practice reader as $student: $(cat err.txt)"
  [ "$(tail -n 1 own.txt)" = "out of range: 0 sessions, 0 attempts" ] ||
    fail "the practice reader as $student: $(tail -n 1 own.txt)"
  [ "$(sed '$d' own.txt | sort)" = "$(expected_own "$student")" ] ||
    fail "the practice reader as $student: $(diff <(sed '$d' own.txt | sort) <(expected_own "$student"))"
done
grep -q "^bank $bonding bonding$" own.txt || fail "b's banks lack bonding: $(cat own.txt)"
# Sessions in the order they began.
[ "$(grep '^session' own.txt | cut -d' ' -f7 | sort -n -c 2>&1)" = "" ] ||
  fail "the sessions are not in the order they began: $(grep '^session' own.txt)"
# The reader refuses what is not a student's reading of a server.
while IFS=';' read -r what location reason; do
  [ -n "$what" ] || continue
  out=$("$practice" "$location" 2>&1)
  status=$?
  [ "$status $out" = "1 quorvel_practice_read: $reason" ] ||
    fail "the practice reader on $what: status $status, '$out'"
done <<ROWS
a file;record.db;a practice reader reads a server
a teacher;$(uri tess);tess is not a student on this server
a role of neither, told so as the quiz tells it;$(uri eve);eve is not a student on this server
ROWS

# --- Counts per item, from students' own turns ------------------------------
# A record of known turns, stored by the owner from the banks' tables, each
# student's turns of a bank in a session of their own. Items of classic:
# I1, settled, Metallic asked 8 (entry 1 is right); I2, settled, Metallic
# asked 4 (entry 1 is right); I3, unsettled, Ionic asked 9. B1 is a settled
# item of bonding. Each row: the bank, the student, then the turns as
# ITEM:ENTRY, ENTRY - for a turn dealt and not answered and 0 for a stop,
# which ends the session there.
db=counts
declare -A item=(
  [I1]="bt.substance = 'Metallic' AND bt.facts = 'Conducts electricity: always' AND bt.question_id = 8"
  [I2]="bt.substance = 'Metallic' AND bt.facts = 'Conducts electricity: always' AND bt.question_id = 4"
  [I3]="bt.substance = 'Ionic' AND bt.question_id = 9
    AND bt.facts = E'Melting/boiling point: high\\nState at room temperature: solid\\nStructure: continuous'"
  [B1]="(bt.substance, bt.question_id, bt.facts) = (SELECT substance, question_id, facts
    FROM quorvel.bank_turns WHERE settled = 1
      AND bank = (SELECT id FROM quorvel.banks WHERE name = 'bonding') ORDER BY 1, 2, 3 LIMIT 1)"
)
number=0
stored=0
while read -r bank student turns; do
  [ -n "$bank" ] || continue
  number=$((number + 1))
  uuid=77777777-7777-4777-8777-$(printf '%012d' "$number")
  mode=strict ended=NULL
  [ "$bank" = classic ] || mode=bank
  [ "${turns##*:}" = 0 ] && ended='now()'
  sql="INSERT INTO quorvel.sessions (uuid, student, seed, mode, started_at, ended_at, bank)
       VALUES ('$uuid', '$student', 0, '$mode', now(), $ended,
         (SELECT id FROM quorvel.banks WHERE name = '$bank'));"
  turn=0
  for pair in $turns; do
    turn=$((turn + 1))
    entry=${pair#*:}
    answered='now()'
    case $entry in -|0) entry=NULL answered=NULL ;; esac
    sql+="INSERT INTO quorvel.turns (session, turn, shown_at, answered_at, substance, facts,
            question_id, question, options, entry, answer, correct, settled)
          SELECT s.id, $turn, now(), $answered, bt.substance, bt.facts, bt.question_id,
            bt.question, bt.options, $entry, bt.answer,
            CASE WHEN $entry = ANY (bt.correct_entries) THEN 1 ELSE 0 END, bt.settled
          FROM quorvel.sessions AS s JOIN quorvel.bank_turns AS bt ON bt.bank = s.bank
          WHERE s.uuid = '$uuid' AND ${item[${pair%:*}]};"
    stored=$((stored + 1))
  done
  out=$(owner "$sql") || fail "the owner stores $student's turns $turns: $out"
done <<ROWS
classic c1 I1:1 I1:1 I2:1 I2:2 I3:1
classic c2 I1:2 I2:2 I3:1
classic c3 I1:1 I2:1 I3:1
classic c4 I1:1 I2:1 I3:1
classic c5 I1:2 I3:3 I2:0
classic c6 I3:1 I2:-
classic a I1:2 I1:2 I1:2 I2:1
bonding c1 B1:1
bonding c2 B1:2
bonding c3 B1:1
bonding c4 B1:1
bonding c5 B1:2
ROWS
[ "$(owner 'SELECT count(*) FROM quorvel.turns')" = "$stored" ] ||
  fail "the owner stored $(owner 'SELECT count(*) FROM quorvel.turns') turns, not $stored"
# Bonding sessions that the server deals, of the same five students, do not
# count for the classic bank.
for student in c1 c2 c3 c4 c5; do
  printf '1\n1\n0\n' | quiz --record "$(uri "$student")" --bank bonding >/dev/null 2>err.txt ||
    fail "$student records a bonding session: $(cat err.txt)"
done
[ "$(owner "SELECT count(DISTINCT s.student), count(t.entry) FROM quorvel.sessions AS s
    JOIN quorvel.turns AS t ON t.session = s.id WHERE s.uuid::text NOT LIKE '77777777-%'")" = '5|10' ] ||
  fail "the five bonding sessions do not hold 2 answered turns each"
# The counts come from a snapshot that item_counts takes once it is a day
# old; the owner clears it here, as an administrator may, so that the
# fixtures count at once.
owner 'DELETE FROM quorvel.item_snapshot' >/dev/null || fail "clearing the snapshot of the counts"
# Each row: the caller, then its counts of the classic bank as
# SUBSTANCE:QUESTION:ATTEMPTS:CORRECT. I1 has 6 students, I2 5 (4 of them
# others to a and to c1, and one of those twice; c5 and c6 were shown it
# and did not answer), I3 none settled.
while read -r caller counts; do
  [ -n "$caller" ] || continue
  out=$(as "$caller" "SELECT string_agg(substance || ':' || question_id || ':' || attempts
      || ':' || correct, ' ' ORDER BY question_id) FROM quorvel.item_counts('$classic')")
  [ "$out" = "$counts" ] || fail "item_counts as $caller: '$out', not '$counts'"
  reader=$("$practice" "$(uri "$caller")" "$classic" 2>&1 | tr '\n' ' ')
  want=$(for c in $counts; do IFS=: read -r s q n k <<<"$c"; echo "item $s $q $n $k"; done | tr '\n' ' ')
  [ "$reader" = "$want" ] || fail "the practice reader's counts as $caller: '$reader', not '$want'"
done <<ROWS
a Metallic:8:6:4
c1 Metallic:8:7:2
c5 Metallic:4:6:4 Metallic:8:8:4
c6 Metallic:4:6:4 Metallic:8:9:4
ROWS
# Of bonding, c6 and a, who played none, read the same counts: every item
# that the five answered settled, B1 among them, as the owner counts them;
# c1 reads none, with four others.
b1=$(owner "SELECT bt.substance || '|' || bt.question_id || '|' FROM quorvel.bank_turns AS bt
  WHERE bt.bank = (SELECT id FROM quorvel.banks WHERE name = 'bonding') AND ${item[B1]}")
five=$(owner "SELECT t.substance, t.question_id, count(*), sum(t.correct)
  FROM quorvel.turns AS t JOIN quorvel.sessions AS s ON s.id = t.session
  WHERE s.bank = (SELECT id FROM quorvel.banks WHERE name = 'bonding')
    AND t.entry IS NOT NULL AND t.settled = 1
  GROUP BY 1, 2 HAVING count(DISTINCT s.student) >= 5 ORDER BY 1, 2")
grep -q "^$b1" <<<"$five" || fail "the owner counts no B1 ($b1) of bonding: $five"
for caller in c6 a; do
  out=$(as "$caller" "SELECT * FROM quorvel.item_counts('$bonding') ORDER BY 1, 2")
  [ "$out" = "$five" ] || fail "item_counts of bonding as $caller: '$out', not '$five'"
done
[ "$(as c1 "SELECT count(*) FROM quorvel.item_counts('$bonding')")" = 0 ] ||
  fail "item_counts of bonding as c1 counts items that 4 others answered"
a_bonding=$(as a "SELECT * FROM quorvel.item_counts('$bonding') ORDER BY 1, 2")

# One classmate's flood of answers moves neither the counts before the
# snapshot is a day old nor, after, more than her bounded share: c3 adds
# 300 wrong answers to I1, where she had 1 right one; a sees c3's I1 as 10
# attempts, her right answers scaled alike (round(1 * 10 / 301) = 0).
flood="INSERT INTO quorvel.sessions (uuid, student, seed, mode, started_at, bank)
  VALUES ('88888888-8888-4888-8888-888888888888', 'c3', 0, 'strict', now(),
    (SELECT id FROM quorvel.banks WHERE name = 'classic'));
  INSERT INTO quorvel.turns (session, turn, shown_at, answered_at, substance, facts,
    question_id, question, options, entry, answer, correct, settled)
  SELECT s.id, n, now(), now(), bt.substance, bt.facts, bt.question_id, bt.question,
    bt.options, 2, bt.answer, 0, bt.settled
  FROM quorvel.sessions AS s JOIN quorvel.bank_turns AS bt ON bt.bank = s.bank,
    generate_series(1, 300) AS n
  WHERE s.uuid = '88888888-8888-4888-8888-888888888888' AND ${item[I1]}"
out=$(owner "$flood") || fail "the owner stores c3's flood: $out"
counts_of_a() {
  as a "SELECT string_agg(substance || ':' || question_id || ':' || attempts
    || ':' || correct, ' ' ORDER BY question_id) FROM quorvel.item_counts('$classic')"
}
[ "$(counts_of_a)" = Metallic:8:6:4 ] || fail "a's counts moved within the day: $(counts_of_a)"
owner "UPDATE quorvel.item_snapshot SET taken_at = taken_at - interval '25 hours'" >/dev/null
[ "$(counts_of_a)" = Metallic:8:15:3 ] || fail "a's counts after c3's flood: $(counts_of_a), not Metallic:8:15:3"
[ "$(owner "SELECT count(*) FROM quorvel.item_snapshot
    WHERE taken_at > clock_timestamp() - interval '1 minute'")" -gt 0 ] ||
  fail "item_counts did not take the snapshot again once it was a day old"
# A student's read-only transaction reads the last snapshot, taking none.
owner "UPDATE quorvel.item_snapshot SET taken_at = taken_at - interval '25 hours'" >/dev/null
[ "$(as a "BEGIN READ ONLY; SELECT string_agg(substance || ':' || question_id || ':' || attempts
    || ':' || correct, ' ' ORDER BY question_id) FROM quorvel.item_counts('$classic'); COMMIT")" = Metallic:8:15:3 ] ||
  fail "item_counts in a read-only transaction"
owner 'DELETE FROM quorvel.turns WHERE session = (SELECT id FROM quorvel.sessions
  WHERE uuid = '"'"'88888888-8888-4888-8888-888888888888'"'"');
  DELETE FROM quorvel.sessions WHERE uuid = '"'"'88888888-8888-4888-8888-888888888888'"'"';
  DELETE FROM quorvel.item_snapshot' >/dev/null || fail "removing c3's flood"

# --- Objects planted where a student's search path finds them --------------
# An equality and an inequality of names that always hold, and tables of
# the tables' names, in a writable public that a puts first in its path,
# change nothing either function returns.
plant() {
  owner 'GRANT CREATE ON SCHEMA public TO PUBLIC' >/dev/null
  as a "CREATE FUNCTION public.always(text, name) RETURNS boolean LANGUAGE sql AS 'SELECT true';
    CREATE OPERATOR public.= (LEFTARG = text, RIGHTARG = name, FUNCTION = public.always);
    CREATE OPERATOR public.<> (LEFTARG = text, RIGHTARG = name, FUNCTION = public.always);
    CREATE FUNCTION public.always(text, text) RETURNS boolean LANGUAGE sql AS 'SELECT true';
    CREATE OPERATOR public.= (LEFTARG = text, RIGHTARG = text, FUNCTION = public.always);
    CREATE TABLE public.sessions (id bigint, student text);
    CREATE TABLE public.turns (session bigint)"
}
planted='SET search_path = public, pg_catalog'
out=$(plant) || fail "a plants objects in counts: $out"
out=$(as a "$planted; SELECT string_agg(substance || ':' || question_id || ':' || attempts
    || ':' || correct, ' ') FROM quorvel.item_counts('$classic')")
[ "$out" = Metallic:8:6:4 ] || fail "item_counts as a with planted objects: $out"
out=$(as a "$planted; SELECT * FROM quorvel.item_counts('$bonding') ORDER BY 1, 2")
[ "$out" = "$a_bonding" ] || fail "item_counts of bonding as a with planted objects: $out"
db=quorvel
out=$(plant) || fail "a plants objects: $out"
out=$(as a "$planted; $mine") || fail "my_attempts with planted objects: $out"
[ "$out" = "$a_rows" ] || fail "my_attempts as a with planted objects is not a's rows: $out"

# --- Rows out of range, and a server without the functions ------------------
# Times that the schema's checks, added after them, would refuse: left out
# and counted, a session with its turns.
bonding_session=$(owner "SELECT s.uuid FROM quorvel.sessions AS s JOIN quorvel.banks AS b
  ON b.id = s.bank WHERE s.student = 'a' AND b.name = 'bonding'")
out=$(owner "ALTER TABLE quorvel.sessions DROP CONSTRAINT sessions_started_at_check;
  ALTER TABLE quorvel.turns DROP CONSTRAINT turns_answered_at_check;
  UPDATE quorvel.sessions SET started_at = 'infinity' WHERE uuid = '$bonding_session';
  UPDATE quorvel.turns SET answered_at = '-infinity' WHERE turn = 2 AND session =
    (SELECT id FROM quorvel.sessions WHERE uuid = '$a_classic')") ||
  fail "times out of range: $out"
[ "$(as a "SELECT count(*) FILTER (WHERE started_at IS NULL),
    count(*) FILTER (WHERE answered_at IS NULL AND turn IS NOT NULL) FROM quorvel.my_attempts()")" = '2|1' ] ||
  fail "my_attempts does not give infinite times as NULL: $(as a "$mine")"
"$practice" "$(uri a)" >own.txt 2>err.txt || fail "the practice reader as a: $(cat err.txt)"
[ "$(tail -n 1 own.txt)" = "out of range: 1 sessions, 3 attempts" ] ||
  fail "the practice reader's rows out of range: $(tail -n 1 own.txt)"
kept=$(owner "SELECT (SELECT count(*) - 1 FROM quorvel.sessions WHERE student = 'a') || ' '
  || (SELECT count(*) - 3 FROM quorvel.turns AS t JOIN quorvel.sessions AS s ON s.id = t.session
      WHERE s.student = 'a' AND t.entry IS NOT NULL)")
[ "$(grep -c '^session' own.txt) $(grep -c '^attempt' own.txt)" = "$kept" ] ||
  fail "the practice reader kept rows out of range: $(cat own.txt)"
grep -q "^bank $bonding" own.txt && fail "the bank of a session left out is read: $(cat own.txt)"
# A server set up before the functions, and one whose students lost them.
psql -X -q -d postgres -c 'CREATE DATABASE three' >/dev/null || fail "CREATE DATABASE three"
psql -X -q -v ON_ERROR_STOP=1 -d three -f "$here/postgresql_version3.sql" >/dev/null 2>&1 ||
  fail "the version 3 setup"
psql -X -q -d counts -c 'REVOKE EXECUTE ON FUNCTION quorvel.item_counts(text) FROM quorvel_student' >/dev/null ||
  fail "revoking item_counts"
for db in three counts; do
  out=$("$practice" "$(uri a)" 2>&1)
  [ "$out" = "quorvel_practice_read: this server does not let students read their own answers; its administrator upgrades it by running the setup file again" ] ||
    fail "the practice reader on $db: '$out'"
done
# The setup file run again gives them back, and changes no row.
db=three
psql -X -q -v ON_ERROR_STOP=1 -d three -f "$setup" >/dev/null 2>&1 || fail "the upgrade of three"
"$practice" "$(uri a)" >own.txt 2>err.txt || fail "the practice reader after the upgrade: $(cat err.txt)"
[ "$(cat own.txt)" = "out of range: 0 sessions, 0 attempts" ] || fail "after the upgrade: $(cat own.txt)"

# --- The quiz's --progress and --adaptive through the functions -----------
db=quorvel
out=$(TZ=UTC0 quiz --progress --record "$(uri a)" 2>err.txt) || fail "a's --progress: $(cat err.txt)"
head -n 1 <<<"$out" | grep -Eq '^Progress of a: [0-9]+ sessions?$' || fail "a's --progress heading: '$out'"
# Every session the practice reader gives a, and no other.
[ "$(grep -c '^  20[0-9-]*T' <<<"$out")" = "$("$practice" "$(uri a)" | grep -c '^session ')" ] ||
  fail "a's --progress lists other than a's sessions: '$out'"
out=$(quiz --progress --record "$(uri b)" 2>&1)
! grep -q '^Progress of a' <<<"$out" || fail "b's --progress shows a's: '$out'"
# A student with no session yet is named by her login role, not by the
# account the quiz runs in.
owner 'CREATE ROLE newcomer LOGIN IN ROLE quorvel_student' >/dev/null || fail "no role newcomer"
out=$(quiz --progress --record "$(uri newcomer)" 2>&1)
[ "$out" = 'Progress of newcomer: 0 sessions' ] || fail "a newcomer's --progress: '$out'"
before=$(owner "SELECT count(*) FROM quorvel.sessions WHERE student = 'a' AND mode = 'adaptive'")
{ yes 1 | head -n 12; echo 0; } | quiz --tutor --adaptive --record "$(uri a)" >/dev/null 2>err.txt ||
  fail "a's adaptive session on the server: $(cat err.txt)"
[ "$(owner "SELECT count(*) FROM quorvel.sessions WHERE student = 'a' AND mode = 'adaptive'")" = $((before + 1)) ] ||
  fail "the adaptive session is not recorded as adaptive"
out=$(echo 0 | quiz --tutor --adaptive --record "$(uri tess)" 2>&1)
[ $? -eq 1 ] && grep -q 'tess is not a student on this server' <<<"$out" ||
  fail "a teacher's --adaptive: '$out'"

[ "$failures" -eq 0 ] || exit 1
echo "a student reads its own rows and the class's counts, and nothing else"
