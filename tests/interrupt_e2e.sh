#!/usr/bin/env bash
# Ctrl-C typed into a real terminal (a tmux pane) while the quiz waits for an
# answer. With --score (here through --tutor) the quiz ends as 0 ends it: a
# line break after the terminal's ^C, the score, and status 130, with every
# answered turn already recorded. Without --score, SIGINT's default action
# ends it: status 130 and no score. Ctrl-C ends the record's waits alike:
# for another program's lock on the file, and for a PostgreSQL server
# (a throwaway cluster, tests/pg_cluster.sh) that was stopped; the answer
# that waited gets no verdict and no place in the score.
# Usage: interrupt_e2e.sh path/to/quorvel SETUP_SQL
# Fails when tmux is not installed: a skipped check is not a pass.
set -u
command -v tmux >/dev/null || { echo "FAIL: tmux not found"; exit 1; }
quorvel=$(realpath "$1")
setup=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=tests/sqlite_lock.sh
. "$here/sqlite_lock.sh"
# shellcheck source=tests/pg_cluster.sh
. "$here/pg_cluster.sh"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
# A server of our own, on a socket in the scratch folder; panes stay after
# their program ends, so that the screen can still be read.
socket=$work/tmux.socket
printf 'set -g remain-on-exit on\nset -g history-limit 5000\n' > "$work/tmux.conf"
t() { tmux -S "$socket" -f "$work/tmux.conf" "$@"; }
trap 't kill-server 2>/dev/null; pg_stop; rm -rf "$work"' EXIT

# The whole of session $1's pane, wrapped lines joined.
screen() { t capture-pane -p -J -S - -t "$1"; }
# Waits, up to two minutes, for the pane of session $1 to hold at least $3
# lines matching the basic regular expression $2.
wait_for() {
  local session=$1 pattern=$2 count=$3
  for _ in $(seq 1 1200); do
    [ "$(screen "$session" | grep -c -- "$pattern")" -ge "$count" ] && return 0
    sleep 0.1
  done
  return 1
}
# Waits, up to two minutes, for session $1's program to write its status.
wait_status() {
  for _ in $(seq 1 1200); do
    [ -s "$work/$1.status" ] && return 0
    sleep 0.1
  done
  return 1
}
# Starts the quiz in a detached session named $1, with the arguments after
# it, under a shell that writes its exit status to $work/$1.status. The
# shell traps SIGINT, so that Ctrl-C does not end it before it writes; the
# quiz gets SIGINT's default action, as a trap does not pass on.
start() {
  local session=$1
  shift
  t new-session -d -s "$session" -x 200 -y 50 \
    sh -c 'status=$1; shift; trap : INT; "$@"; echo $? > "$status"' \
    sh "$work/$session.status" "$quorvel" "$@"
}

prompt='Your answer (1-[0-9]*, or 0 to stop): '

# --tutor, one turn answered, then Ctrl-C at the second prompt.
start tutor --tutor --turns 10 --seed 5 --record "$work/class.db" --student ann
if ! wait_for tutor "$prompt" 1; then
  fail "--tutor: no prompt"
elif ! { t send-keys -t tutor 1 Enter && wait_for tutor "$prompt" 2; }; then
  fail "--tutor: no second prompt"
elif ! { t send-keys -t tutor C-c && wait_status tutor; }; then
  fail "--tutor: did not end after Ctrl-C"
else
  [ "$(cat "$work/tutor.status")" = 130 ] || fail "--tutor: status $(cat "$work/tutor.status")"
  shown=$(screen tutor)
  last=$(grep -v -e '^Pane is dead' -e '^$' <<<"$shown" | tail -n 2)
  [[ "${last%%$'\n'*}" == "Your answer (1-"?", or 0 to stop): "* ]] ||
    fail "--tutor: the prompt is not last but one: '$last'"
  [[ "${last##*$'\n'}" =~ ^Score:\ [01]\ of\ 1\ correct\.$ ]] ||
    fail "--tutor: no score on a line of its own: '$last'"
  [ "$(grep -c '^Mystery Substance:$' <<<"$shown")" -eq 2 ] || fail "--tutor: not two turns"
  if command -v sqlite3 >/dev/null; then
    [ "$(sqlite3 "$work/class.db" 'SELECT count(*) FROM attempts')" = 1 ] ||
      fail "--tutor: the answered turn is not recorded"
  fi
fi

# Without --score: the default action, no score.
start plain --turns 10 --seed 5
if ! wait_for plain '^[0-9]\. ' 2; then
  fail "plain: no options shown"
elif ! { t send-keys -t plain C-c && wait_status plain; }; then
  fail "plain: did not end after Ctrl-C"
else
  [ "$(cat "$work/plain.status")" = 130 ] || fail "plain: status $(cat "$work/plain.status")"
  screen plain | grep -q '^Score:' && fail "plain: a score after Ctrl-C"
fi

# The lines of session $1's pane that are not empty, the last one last.
written() { screen "$1" | grep -v -e '^Pane is dead' -e '^$'; }
# Checks that session $1 ended on Ctrl-C while the record kept its second
# answer waiting: status 130 and the score of the first turn alone, whose
# verdict is the only one shown, since the record never kept the second.
ended_after_first() {
  local session=$1 last
  [ "$(cat "$work/$session.status")" = 130 ] || fail "$session: status $(cat "$work/$session.status")"
  last=$(written "$session" | tail -n 1)
  [[ "$last" =~ ^Score:\ [01]\ of\ 1\ correct\.$ ]] || fail "$session: no score of the first turn last: '$last'"
  [ "$(written "$session" | grep -c '^Mystery Substance:$')" -eq 2 ] || fail "$session: not two turns"
  [ "$(written "$session" | grep -c -e '^Correct\.$' -e '^Incorrect, correct answer is ')" -eq 1 ] ||
    fail "$session: not one verdict, for the first turn alone: $(written "$session")"
}

# Ctrl-C while another program's lock keeps the second answer waiting: the
# first answer alone is recorded.
cd "$work" || exit 1
start busy --tutor --seed 5 --record "$work/busy.db" --student ann
if ! wait_for busy "$prompt" 1; then
  fail "busy: no prompt"
elif ! { t send-keys -t busy 1 Enter && wait_for busy "$prompt" 2; }; then
  fail "busy: no second prompt: $(written busy)"
else
  lock_take "$work/busy.db"
  if ! { t send-keys -t busy 1 Enter && wait_for busy ': busy, waiting for another program to finish with it$' 1; }; then
    fail "busy: the quiz never said it waits"
  elif ! { t send-keys -t busy C-c && wait_status busy; }; then
    fail "busy: did not end after Ctrl-C"
  else
    ended_after_first busy
  fi
  lock_let_go || fail "busy: the lock's holder said '$(cat locker.out)'"
  [ "$(sqlite3 "$work/busy.db" 'SELECT group_concat(turn) FROM attempts')" = 1 ] ||
    fail "busy: the record holds the turns '$(sqlite3 "$work/busy.db" 'SELECT group_concat(turn) FROM attempts')', not the first alone"
fi

# Ctrl-C while the quiz waits for a server that was stopped, to mark the
# second answer: the same, and the record keeps the second turn shown and
# not answered.
pg_start "$setup"
psql -X -q -c 'CREATE ROLE s1 LOGIN IN ROLE quorvel_student' >/dev/null || fail "server: no role"
start server --tutor --record "postgresql://s1@/quorvel?host=$PGHOST"
if ! wait_for server "$prompt" 1; then
  fail "server: no prompt: $(written server)"
elif ! { t send-keys -t server 1 Enter && wait_for server "$prompt" 2; }; then
  fail "server: no second prompt: $(written server)"
else
  pg_halt
  if ! { t send-keys -t server 1 Enter && wait_for server ': connection lost, waiting for the server$' 1; }; then
    fail "server: the quiz never said it waits"
  elif ! { t send-keys -t server C-c && wait_status server; }; then
    fail "server: did not end after Ctrl-C"
  else
    ended_after_first server
  fi
  pg_resume
  stored=$(psql -X -A -t -c "SELECT string_agg(turn || ':' || coalesce(entry::text, 'none') || ':' || (answered_at IS NULL), ' ' ORDER BY turn) FROM quorvel.turns")
  [ "$stored" = '1:1:false 2:none:true' ] ||
    fail "server: the record holds '$stored', not turn 1 answered 1 and turn 2 shown and not answered"
fi

[ "$failures" -eq 0 ] && echo "all interrupt checks passed"
exit $((failures > 0))
