#!/usr/bin/env bash
# A server record that goes away while the quiz runs, on a throwaway
# cluster (tests/pg_cluster.sh): stopped and started again between two
# turns, an insert committed whose answer was lost, a session the server
# lost, and a server that never comes back within the wait that
# QUORVEL_TEST_SERVER_WAIT shortens. Every shown answer is in the record
# exactly once, or the quiz stops with status 1 and the reason.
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
psql -X -q -v ON_ERROR_STOP=1 -c 'CREATE ROLE s1 LOGIN IN ROLE quorvel_student' >/dev/null ||
  { echo "FAIL: roles"; exit 1; }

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
# shown FILE N: the transcript FILE shows at least N turns.
shown() { [ "$(grep -c '^Mystery Substance:$' "$1")" -ge "$2" ]; }
says() { grep -qxF -- "$2" "$1"; }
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
turns() { sql "SELECT turn, entry FROM quorvel.attempts ORDER BY turn" | tr '\n' ' '; }

# Stopped and started again between two turns: the quiz says once that it
# waits, stores the turn when the server is back, and goes on; every
# answer is recorded once, and the transcript is the unrecorded one.
fresh
start_quiz restart --seed 3
printf '1\n' >&3
until_true shown restart.out 2 || fail "restart: the second turn never came"
pg_halt
printf '2\n' >&3
until_true says restart.err "$waiting" || fail "restart: the quiz never said it waits: '$(cat restart.err)'"
pg_resume
printf '1\n0\n' >&3
end_quiz
status=$?
[ "$status" -eq 0 ] || fail "restart: status $status: $(cat restart.err)"
[ "$(cat restart.err)" = "$waiting" ] || fail "restart: standard error was '$(cat restart.err)'"
[ "$(turns)" = "1|1 2|2 3|1 " ] || fail "restart: the record holds the turns '$(turns)'"
[ "$(sql 'SELECT count(*) FROM quorvel.sessions')" = 1 ] || fail "restart: not one session"
[ "$(printf '1\n2\n1\n0\n' | "$quorvel" --seed 3)" = "$(cat restart.out)" ] ||
  fail "restart: the transcript differs from an unrecorded run's"

# An insert that the server committed, whose answer the quiz never got: a
# synchronous standby that does not exist holds the commit's answer back,
# and ending the connection then leaves the turn committed ("already
# committed locally"). The quiz stores it again, at once, and the turn
# counts once.
fresh
sql "CREATE TABLE IF NOT EXISTS public.probe (n integer)"
# Whether a backend that `$1` picks waits for the standby.
waits_for_standby() {
  [ -n "$(sql "SELECT 1 FROM pg_stat_activity WHERE $1 AND wait_event = 'SyncRep'")" ]
}
probe_settled() { waits_for_standby "application_name = 'probe'" || [ -e probe.done ]; }
# The setting holds once a commit waits for the standby; the probe is then
# ended.
sync_holds() {
  rm -f probe.done
  { PGAPPNAME=probe psql -X -q -c "INSERT INTO public.probe VALUES (1)" >/dev/null 2>&1; touch probe.done; } &
  probe=$!
  until_true probe_settled
  local held
  held=$(sql "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE application_name = 'probe' AND wait_event = 'SyncRep'")
  wait "$probe" 2>/dev/null
  [ "$held" = 1 ]
}
start_quiz committed --seed 4
printf '1\n' >&3
until_true shown committed.out 2 || fail "committed: the second turn never came"
sql "ALTER SYSTEM SET synchronous_standby_names = 'nobody'" && sql "SELECT pg_reload_conf()" >/dev/null
until_true sync_holds || fail "committed: commits never waited for the standby"
printf '2\n' >&3
until_true waits_for_standby "usename = 's1'" ||
  fail "committed: the second turn's commit never waited"
sql "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE usename = 's1'" >/dev/null
until_true shown committed.out 3 || fail "committed: the third turn never came: $(cat committed.err)"
sql "ALTER SYSTEM RESET synchronous_standby_names" && sql "SELECT pg_reload_conf()" >/dev/null
printf '1\n0\n' >&3
end_quiz
status=$?
[ "$status" -eq 0 ] || fail "committed: status $status: $(cat committed.err)"
grep -q 'already committed locally' "$pg_dir/server.log" ||
  fail "committed: the server never committed a turn whose answer was lost"
grep -vxF "$busy" committed.err && fail "committed: standard error was '$(cat committed.err)'"
[ "$(turns)" = "1|1 2|2 3|1 " ] || fail "committed: the record holds the turns '$(turns)'"

# A server that lost the session (here deleted while the quiz waited for
# its first answer) gets it again, under the same UUID, with the turn.
fresh
start_quiz session --seed 5
until_true shown session.out 1 || fail "session: the first turn never came"
one_session() { [ "$(sql "SELECT count(*) FROM quorvel.sessions")" = 1 ]; }
until_true one_session || fail "session: the session was never stored"
uuid=$(sql "SELECT uuid FROM quorvel.sessions")
sql "DELETE FROM quorvel.sessions" >/dev/null
pg_halt
printf '1\n' >&3
until_true says session.err "$waiting" || fail "session: the quiz never said it waits: '$(cat session.err)'"
pg_resume
printf '0\n' >&3
end_quiz
status=$?
[ "$status" -eq 0 ] || fail "session: status $status: $(cat session.err)"
[ "$(sql 'SELECT session_uuid, turn FROM quorvel.attempts')" = "$uuid|1" ] ||
  fail "session: the record holds '$(sql 'SELECT session_uuid, turn FROM quorvel.attempts')', not turn 1 of $uuid"

# A server that does not come back within the wait: the verdict, the
# wait said once, then the reason the connection was lost and status 1;
# every earlier turn kept.
fresh
export QUORVEL_TEST_SERVER_WAIT=3
start_quiz gone --seed 6
unset QUORVEL_TEST_SERVER_WAIT
printf '1\n' >&3
until_true shown gone.out 2 || fail "gone: the second turn never came"
pg_halt
printf '1\n' >&3
end_quiz
status=$?
[ "$status" -eq 1 ] || fail "gone: status $status"
[ "$(cat gone.err)" = "$waiting
quorvel: postgresql://s1@/quorvel: server closed the connection unexpectedly" ] ||
  fail "gone: standard error was '$(cat gone.err)'"
[[ "$(tail -n 1 gone.out)" == Correct. || "$(tail -n 1 gone.out)" == "Incorrect, correct answer is "* ]] ||
  fail "gone: the turn has no verdict"
pg_resume
[ "$(turns)" = "1|1 " ] || fail "gone: the record holds the turns '$(turns)'"

[ "$failures" -eq 0 ] && echo "every reconnection check passed"
exit $((failures > 0))
