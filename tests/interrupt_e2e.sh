#!/usr/bin/env bash
# Ctrl-C typed into a real terminal (a tmux pane) while the quiz waits for an
# answer. With --score (here through --tutor) the quiz ends as 0 ends it: a
# line break after the terminal's ^C, the score, and status 130, with every
# answered turn already recorded. Without --score, SIGINT's default action
# ends it: status 130 and no score.
# Usage: interrupt_e2e.sh path/to/quorvel
# Fails when tmux is not installed: a skipped check is not a pass.
set -u
command -v tmux >/dev/null || { echo "FAIL: tmux not found"; exit 1; }
quorvel=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
# A server of our own, on a socket in the scratch folder; panes stay after
# their program ends, so that the screen can still be read.
socket=$work/tmux.socket
printf 'set -g remain-on-exit on\nset -g history-limit 5000\n' > "$work/tmux.conf"
t() { tmux -S "$socket" -f "$work/tmux.conf" "$@"; }
trap 't kill-server 2>/dev/null; rm -rf "$work"' EXIT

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

prompt='Your answer (1-[23], or 0 to stop): '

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

[ "$failures" -eq 0 ] && echo "all interrupt checks passed"
exit $((failures > 0))
