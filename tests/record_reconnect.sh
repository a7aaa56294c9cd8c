#!/usr/bin/env bash
# A server record that goes away while the quiz runs, on a throwaway
# cluster (tests/pg_cluster.sh): stopped and started again between a turn
# shown and its answer, and between a deal committed and the quiz getting
# it; an answer committed whose reply was lost; a quiz killed with a turn
# shown; an idle minute before an answer; a session the server lost; and a
# server that never comes back within the wait that
# QUORVEL_TEST_SERVER_WAIT shortens. The server draws every turn, so each
# case reads back, as the owner, what the server stored and compares it
# with what the quiz printed and the entries typed: every turn shown is
# stored once, under the numbers 1..n, with the facts, question and options
# shown, and every answer typed is stored once, with its entry and the
# verdict shown; or the quiz stops with status 1 and the reason.
# Usage: record_reconnect.sh QUORVEL SETUP_SQL
set -u
quorvel=$(realpath "$1")
setup=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# shellcheck source=tests/pg_cluster.sh
. "$here/pg_cluster.sh"
dir=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null; pg_stop; rm -rf "$dir"' EXIT
cd "$dir" || exit 1
# A quiz that ended early makes a write to its input fail, not this script.
trap '' PIPE
pg_start "$setup"
psql -X -q -v ON_ERROR_STOP=1 -c 'CREATE ROLE s1 LOGIN IN ROLE quorvel_student' \
  -c 'UPDATE quorvel.limits SET sessions_an_hour = 100000, turns_a_minute = 100000' >/dev/null ||
  { echo "FAIL: roles and limits"; exit 1; }

uri="postgresql://s1@/quorvel?host=$PGHOST"
waiting="quorvel: postgresql://s1@/quorvel: connection lost, waiting for the server"
busy="quorvel: postgresql://s1@/quorvel: busy, waiting for another program to finish with it"
sql() { psql -X -A -t -q -c "$1"; }

# Polls, every tenth of a second for up to five minutes, until the command
# succeeds.
until_true() {
  for _ in $(seq 3000); do "$@" && return 0; sleep 0.1; done
  return 1
}
# Polls as until_true does while the quiz runs; once it has ended, tries
# once more.
while_quiz() {
  for _ in $(seq 3000); do
    "$@" && return 0
    kill -0 "$quiz_pid" 2>/dev/null || { "$@"; return; }
    sleep 0.1
  done
  return 1
}
# shown FILE N: the transcript FILE shows at least N turns.
shown() { [ "$(grep -c '^Mystery Substance:$' "$1")" -ge "$2" ]; }
says() { grep -qxF -- "$2" "$1"; }
# What the quiz said in FILE, but that a statement was slow, which a loaded
# machine may make any of them.
told() { grep -vxF -- "$busy" "$1"; }
# The quiz NAME, recording into the server, reading what is written to
# descriptor 3; its transcript in NAME.out, its messages in NAME.err.
start_quiz() {
  local name=$1
  shift
  rm -f "$name.in" && mkfifo "$name.in"
  timeout 900 "$quorvel" --record "$uri" "$@" < "$name.in" > "$name.out" 2> "$name.err" 3>&- &
  quiz_pid=$!
  exec 3> "$name.in"
}
# Ends the input and gives the quiz's status.
end_quiz() {
  exec 3>&-
  wait "$quiz_pid"
}
fresh() { sql "TRUNCATE quorvel.turns, quorvel.sessions"; }

# The turns of transcript FILE, one a line: facts (joined by ';'), the
# question, the options (joined by ' / ', as the record keeps them), and
# the verdict shown, or "none".
shown_turns() {
  awk '
    function emit() { print facts "|" question "|" options "|" verdict }
    /^Mystery Substance:$/ {
      if (n++) emit()
      part = "facts"; facts = question = options = ""; verdict = "none"; next
    }
    !n { next }
    part == "facts" && $0 == "" { part = "question"; next }
    part == "facts" { facts = facts (facts == "" ? "" : ";") $0; next }
    part == "question" { question = $0; part = "options"; next }
    part == "options" && /^[0-9]+\. / {
      sub(/^[0-9]+\. /, ""); options = options (options == "" ? "" : " / ") $0; next
    }
    part == "options" && (/^Correct\.$/ || /^Incorrect, correct answer is /) {
      verdict = $0; part = "done"
    }
    END { if (n) emit() }' "$1"
}
# What the record must hold for transcript FILE and the entries typed into
# it, one a turn: a number, or 0 for a stop, or - for a turn never answered.
# Each line: turn, facts, question, options, entry, whether it was answered
# or only shown, and the verdict.
expected_turns() {
  local file=$1
  shift
  shown_turns "$file" | awk -F'|' -v entries="$*" '
    BEGIN { typed = split(entries, entry, " ") }
    {
      e = entry[NR]; state = "answered"
      if (e == "0" || e == "-") { e = ""; state = "shown" }
      print NR "|" $1 "|" $2 "|" $3 "|" e "|" state "|" $4
    }
    END { if (NR != typed) print "(" NR " turns shown for " typed " entries)" }'
}
# The turns of the record's session N (in the order begun), as
# expected_turns gives them: a stop ends the session, whose last turn then
# showed the answer; a turn shown and not answered has no entry, no answer
# time and correct 0.
stored_turns() {
  sql "SELECT t.turn || '|' || replace(t.facts, E'\n', ';') || '|' || t.question
         || '|' || t.options || '|' || coalesce(t.entry::text, '') || '|'
         || CASE WHEN t.shown_at IS NULL THEN 'not shown'
              WHEN t.entry IS NOT NULL AND t.answered_at IS NOT NULL THEN 'answered'
              WHEN t.entry IS NULL AND t.answered_at IS NULL AND t.correct = 0 THEN 'shown'
              ELSE 'marked unanswered' END || '|'
         || CASE WHEN t.entry IS NOT NULL AND t.correct = 1 THEN 'Correct.'
              WHEN t.entry IS NOT NULL
                OR (s.ended_at IS NOT NULL AND t.turn = (SELECT max(u.turn)
                      FROM quorvel.turns AS u WHERE u.session = s.id))
                THEN 'Incorrect, correct answer is ' || t.answer
              ELSE 'none' END
       FROM quorvel.turns AS t
         JOIN (SELECT * FROM quorvel.sessions ORDER BY id OFFSET $1 - 1 LIMIT 1) AS s
           ON s.id = t.session
       ORDER BY t.turn"
}
# record_holds CASE N FILE ENTRIES...: session N holds the turns of
# transcript FILE with ENTRIES, nothing more.
record_holds() {
  local name=$1 session=$2 file=$3
  shift 3
  local expected stored
  expected=$(expected_turns "$file" "$@")
  stored=$(stored_turns "$session")
  [ -n "$expected" ] && [ "$stored" = "$expected" ] ||
    fail "$name: session $session holds
$stored
not the turns shown with the entries '$*':
$expected"
}
# how_many TABLE: its rows.
how_many() { sql "SELECT count(*) FROM quorvel.$1"; }

# Stopped and started again between a turn shown and its answer: the quiz
# says once that it waits, stores the answer when the server is back, once,
# with the turn it was dealt, and goes on.
fresh
start_quiz restart
printf '1\n' >&3
while_quiz shown restart.out 2 || fail "restart: the second turn never came"
pg_halt
printf '2\n' >&3
while_quiz says restart.err "$waiting" || fail "restart: the quiz never said it waits: '$(cat restart.err)'"
pg_resume
printf '1\n0\n' >&3
end_quiz
status=$?
[ "$status" -eq 0 ] || fail "restart: status $status: $(cat restart.err)"
[ "$(told restart.err)" = "$waiting" ] || fail "restart: standard error was '$(cat restart.err)'"
[ "$(how_many sessions)" = 1 ] || fail "restart: $(how_many sessions) sessions, not 1"
record_holds restart 1 restart.out 1 2 1 0

# Whether a backend that `$1` picks waits for the standby.
waits_for_standby() {
  [ -n "$(sql "SELECT 1 FROM pg_stat_activity WHERE $1 AND wait_event = 'SyncRep'")" ]
}
probe_settled() { waits_for_standby "application_name = 'probe'" || [ -e probe.done ]; }
# The setting of a synchronous standby that does not exist holds once a
# commit that asks for it waits for the standby; the probe is then ended.
sync_holds() {
  rm -f probe.done
  { PGAPPNAME=probe psql -X -q -c "SET synchronous_commit = on" \
      -c "INSERT INTO public.probe VALUES (1)" >/dev/null 2>&1; touch probe.done; } &
  probe=$!
  until_true probe_settled
  local held
  held=$(sql "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name = 'probe' AND wait_event = 'SyncRep'")
  wait "$probe" 2>/dev/null
  [ "$held" = 1 ]
}
sql "CREATE TABLE IF NOT EXISTS public.probe (n integer)"
# Turns whose commit the server logged as committed, with the reply lost.
lost_replies() { grep -c 'already committed locally' "$pg_dir/server.log"; }

# Stopped and started again between a deal that the server committed and
# the quiz getting its turn: a standby that does not exist holds back the
# deal's commit alone (the row of public.hold_next_deal makes the next
# insert into quorvel.turns ask for it), and the restart ends the
# connection with the deal committed. The server gives the quiz that very
# turn when it asks again, as it stood before the quiz could reconnect
# (pg_hba.conf keeps s1 out meanwhile), and deals no other.
fresh
sql "CREATE TABLE public.hold_next_deal (n integer)"
sql "CREATE FUNCTION public.hold_deal() RETURNS trigger LANGUAGE plpgsql AS \$\$
     DECLARE
       held bigint;
     BEGIN
       DELETE FROM public.hold_next_deal;
       GET DIAGNOSTICS held = ROW_COUNT;
       IF held > 0 THEN
         PERFORM pg_catalog.set_config('synchronous_commit', 'on', false);
       END IF;
       RETURN NULL;
     END \$\$"
sql "CREATE TRIGGER hold_deal AFTER INSERT ON quorvel.turns
     FOR EACH ROW EXECUTE FUNCTION public.hold_deal()"
before=$(lost_replies)
start_quiz dealt
while_quiz shown dealt.out 1 || fail "dealt: the first turn never came"
sql "ALTER SYSTEM SET synchronous_commit = local" &&
  sql "ALTER SYSTEM SET synchronous_standby_names = 'nobody'" && sql "SELECT pg_reload_conf()" >/dev/null
until_true sync_holds || fail "dealt: commits never waited for the standby"
sql "INSERT INTO public.hold_next_deal VALUES (1)"
printf '1\n' >&3
while_quiz waits_for_standby "usename = 's1' AND query LIKE '%quorvel.deal(%'" ||
  fail "dealt: the second turn's deal never waited: $(sql "SELECT query, wait_event FROM pg_stat_activity WHERE usename = 's1'")"
# Back without the standby once it starts again; no reload, which would let
# the held commit go.
sql "ALTER SYSTEM RESET synchronous_commit" && sql "ALTER SYSTEM RESET synchronous_standby_names"
hba=$pg_dir/data/pg_hba.conf
cp "$hba" "$dir/pg_hba.open"
{ echo 'local all s1 reject'; cat "$dir/pg_hba.open"; } > "$hba"
pg_halt
pg_resume
held=$(sql "SELECT turn || '|' || replace(facts, E'\n', ';') || '|' || question || '|' || options
            || '|' || (entry IS NULL) FROM quorvel.turns ORDER BY turn DESC LIMIT 1")
cat "$dir/pg_hba.open" > "$hba"
sql "SELECT pg_reload_conf()" >/dev/null
while_quiz shown dealt.out 2 || fail "dealt: the second turn never came: $(cat dealt.err)"
printf '2\n1\n0\n' >&3
end_quiz
status=$?
[ "$status" -eq 0 ] || fail "dealt: status $status: $(cat dealt.err)"
[ "$(lost_replies)" -gt "$before" ] || fail "dealt: the server never committed a deal whose reply was lost"
[ "$(told dealt.err)" = "$waiting" ] || fail "dealt: standard error was '$(cat dealt.err)'"
[ "$held" = "2|$(shown_turns dealt.out | sed -n '2s/|[^|]*$//p')|true" ] ||
  fail "dealt: the held deal stored '$held', and the quiz showed '$(shown_turns dealt.out | sed -n 2p)'"
[ "$(how_many sessions)" = 1 ] || fail "dealt: $(how_many sessions) sessions, not 1"
record_holds dealt 1 dealt.out 1 2 1 0
sql "DROP TRIGGER hold_deal ON quorvel.turns" && sql "DROP FUNCTION public.hold_deal()" &&
  sql "DROP TABLE public.hold_next_deal"

# An answer that the server committed, whose reply the quiz never got: the
# standby holds every commit back, and ending the connection then leaves
# the answer committed. The quiz sends it again, at once, is told the same
# verdict, and the turn is answered once.
fresh
before=$(lost_replies)
start_quiz committed
printf '1\n' >&3
while_quiz shown committed.out 2 || fail "committed: the second turn never came"
sql "ALTER SYSTEM SET synchronous_standby_names = 'nobody'" && sql "SELECT pg_reload_conf()" >/dev/null
until_true sync_holds || fail "committed: commits never waited for the standby"
printf '2\n' >&3
while_quiz waits_for_standby "usename = 's1' AND query LIKE '%quorvel.answer(%'" ||
  fail "committed: the second turn's answer never waited"
sql "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 's1'" >/dev/null
sql "ALTER SYSTEM RESET synchronous_standby_names" && sql "SELECT pg_reload_conf()" >/dev/null
while_quiz shown committed.out 3 || fail "committed: the third turn never came: $(cat committed.err)"
printf '1\n0\n' >&3
end_quiz
status=$?
[ "$status" -eq 0 ] || fail "committed: status $status: $(cat committed.err)"
[ "$(lost_replies)" -gt "$before" ] || fail "committed: the server never committed an answer whose reply was lost"
told committed.err >/dev/null && fail "committed: standard error was '$(cat committed.err)'"
[ "$(how_many sessions)" = 1 ] || fail "committed: $(how_many sessions) sessions, not 1"
record_holds committed 1 committed.out 1 2 1 0

# A quiz killed (SIGKILL) with its second turn shown: the record keeps that
# turn shown and not answered, and the session not ended. A quiz started
# next begins a session of its own and leaves the first as it was.
fresh
start_quiz killed
printf '1\n' >&3
while_quiz shown killed.out 2 || fail "killed: the second turn never came"
# The quiz itself, not the timeout that runs it.
quiz=$(ps -o pid= --ppid "$quiz_pid" | tr -d ' ')
[ -n "$quiz" ] && kill -KILL "$quiz" || fail "killed: no quiz to kill"
end_quiz 2>/dev/null
status=$?
[ "$status" -eq 137 ] || fail "killed: status $status, not that of SIGKILL"
record_holds killed 1 killed.out 1 -
start_quiz next
printf '2\n0\n' >&3
end_quiz
status=$?
[ "$status" -eq 0 ] || fail "next: status $status: $(cat next.err)"
told next.err >/dev/null && fail "next: standard error was '$(cat next.err)'"
[ "$(sql "SELECT count(DISTINCT uuid) || ' sessions, ' || count(*) FILTER (WHERE ended_at IS NULL) || ' not ended' FROM quorvel.sessions")" = '2 sessions, 1 not ended' ] ||
  fail "killed: not two sessions, the killed one alone not ended: $(sql 'SELECT uuid, ended_at FROM quorvel.sessions')"
record_holds killed 1 killed.out 1 -
record_holds next 2 next.out 2 0
[ "$(how_many turns)" = 4 ] || fail "killed: $(how_many turns) turns stored, not the 4 shown"

# An idle minute between a turn shown and its answer, on a server that
# keeps idle connections and on one that ends them after 20 seconds: the
# answer is stored once, with the turn dealt a minute before, and the quiz
# has nothing to say.
idle_ended() { grep -c 'terminating connection due to idle-session timeout' "$pg_dir/server.log"; }
for ends in never 20s; do
  fresh
  before=$(idle_ended)
  [ "$ends" = never ] || sql "ALTER ROLE s1 SET idle_session_timeout = '$ends'"
  start_quiz "idle-$ends"
  printf '1\n' >&3
  while_quiz shown "idle-$ends.out" 2 || fail "idle $ends: the second turn never came"
  sleep 61
  printf '2\n' >&3
  while_quiz shown "idle-$ends.out" 3 || fail "idle $ends: the third turn never came: $(cat "idle-$ends.err")"
  printf '0\n' >&3
  end_quiz
  status=$?
  sql "ALTER ROLE s1 RESET idle_session_timeout"
  [ "$status" -eq 0 ] || fail "idle $ends: status $status: $(cat "idle-$ends.err")"
  told "idle-$ends.err" >/dev/null && fail "idle $ends: standard error was '$(cat "idle-$ends.err")'"
  [ "$(how_many sessions)" = 1 ] || fail "idle $ends: $(how_many sessions) sessions, not 1"
  [ "$ends" = never ] || [ "$(idle_ended)" -gt "$before" ] ||
    fail "idle $ends: the server never ended the quiz's idle connection"
  record_holds "idle $ends" 1 "idle-$ends.out" 1 2 0
  [ "$(sql "SELECT answered_at - shown_at >= interval '61 seconds' FROM quorvel.turns WHERE turn = 2")" = t ] ||
    fail "idle $ends: turn 2 was not answered a minute after it was dealt: $(sql 'SELECT turn, shown_at, answered_at FROM quorvel.turns')"
done

# A server that lost the session and the turn it dealt (here deleted while
# the quiz waited for the first answer, then stopped and started again, as
# a server restored from an earlier backup would be): the quiz begins the
# session again, under the same UUID, and since the server holds no turn
# to answer, stops with status 1 and the server's reason; nothing is
# stored for the answer.
fresh
start_quiz session
while_quiz shown session.out 1 || fail "session: the first turn never came"
one_turn() { [ "$(how_many turns)" = 1 ]; }
until_true one_turn || fail "session: the turn was never stored"
uuid=$(sql "SELECT uuid FROM quorvel.sessions")
sql "DELETE FROM quorvel.turns" >/dev/null && sql "DELETE FROM quorvel.sessions" >/dev/null
pg_halt
printf '1\n' >&3
while_quiz says session.err "$waiting" || fail "session: the quiz never said it waits: '$(cat session.err)'"
pg_resume
printf '0\n' >&3
end_quiz
status=$?
[ "$status" -eq 1 ] || fail "session: status $status"
[ "$(told session.err)" = "$waiting
quorvel: postgresql://s1@/quorvel: no turn 1 was dealt in this session" ] ||
  fail "session: standard error was '$(cat session.err)'"
[ "$(sql "SELECT s.uuid || ' ' || count(t.turn) FROM quorvel.sessions AS s LEFT JOIN quorvel.turns AS t ON t.session = s.id GROUP BY s.uuid")" = "$uuid 0" ] ||
  fail "session: the record holds '$(sql 'SELECT s.uuid, t.turn FROM quorvel.sessions AS s LEFT JOIN quorvel.turns AS t ON t.session = s.id')', not session $uuid without turns"

# A server that does not come back within the wait: the wait said once,
# then the reason the connection was lost and status 1. The answer typed
# then has no verdict, since the server never marked it; the record keeps
# every earlier answer, and the turn shown and not answered.
fresh
export QUORVEL_TEST_SERVER_WAIT=3
start_quiz gone
unset QUORVEL_TEST_SERVER_WAIT
printf '1\n' >&3
while_quiz shown gone.out 2 || fail "gone: the second turn never came"
pg_halt
printf '1\n' >&3
end_quiz
status=$?
[ "$status" -eq 1 ] || fail "gone: status $status"
[ "$(told gone.err)" = "$waiting
quorvel: postgresql://s1@/quorvel: server closed the connection unexpectedly" ] ||
  fail "gone: standard error was '$(cat gone.err)'"
pg_resume
record_holds gone 1 gone.out 1 -

[ "$failures" -eq 0 ] && echo "every reconnection check passed"
exit $((failures > 0))
