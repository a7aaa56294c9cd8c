#!/usr/bin/env bash
# A class on one computer, each student under an account of their own: two
# student uids and a teacher uid (setpriv, numeric ids, no users made), the
# class's group 40000. The teacher makes a group record in a setgid folder,
# both students record into it at once, the teacher reads it, and a record
# that other users may read is refused by the quiz and read by the report.
# Needs root, to take the other uids; CI runs the tests as root.
# Usage: record_accounts.sh QUORVEL QUORVEL_REPORT
set -u
if [ "$(id -u)" -ne 0 ]; then
  echo "FAIL: record_accounts.sh must run as root, to run the programs as other users"
  exit 1
fi
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
chmod 755 "$dir"
# The programs where every account may run them.
install -d -m 755 "$dir/bin"
install -m 755 "$1" "$dir/bin/quorvel"
install -m 755 "$2" "$dir/bin/quorvel-report"
install -d -m 755 -o 40003 -g 40003 "$dir/teacher"
class=$dir/teacher/class
record=$class/class.db

# Runs a command as uid $1 with gid $1 and, unless $2 is "-", the class's
# group, under umask 007, in the class's folder's parent.
as() {
  local uid=$1 groups=$2
  shift 2
  local group_options=(--clear-groups)
  [ "$groups" = - ] || group_options=(--groups 40000)
  (cd "$dir/teacher" && umask 007 &&
    setpriv --reuid "$uid" --regid "$uid" "${group_options[@]}" -- "$@")
}

as 40003 class install -d -m 2770 -g 40000 "$class" || fail "the teacher could not make the folder"
as 40003 class install -m 660 -g 40000 /dev/null "$record" || fail "the teacher could not make the record"

# Both students at once, each a session of 40 answers.
for uid in 40001 40002; do
  { yes 1 | head -n 40; } |
    as "$uid" class timeout 600 "$dir/bin/quorvel" --record "$record" --student "s$uid" \
      > "$dir/out$uid.txt" 2> "$dir/err$uid.txt" &
done
wait
for uid in 40001 40002; do
  grep -qv ': busy, waiting for another program to finish with it$' "$dir/err$uid.txt" &&
    fail "student $uid: $(cat "$dir/err$uid.txt")"
done
# A second session of each, after the other's commits.
for uid in 40002 40001; do
  printf '1\n1\n0\n' | as "$uid" class "$dir/bin/quorvel" --record "$record" --student "s$uid" \
    > /dev/null 2> "$dir/err$uid.txt" || fail "student $uid again: $(cat "$dir/err$uid.txt")"
done
[ "$(stat -c '%a %g %u' "$record")" = "660 40000 40003" ] ||
  fail "the record's mode, group or owner changed: $(stat -c '%a %g %u' "$record")"
[ -z "$(ls -A "$class" | grep -v '^class.db$')" ] || fail "files beside the record: $(ls -A "$class")"

out=$(as 40003 class "$dir/bin/quorvel-report" "$record" 2> "$dir/err.txt") ||
  fail "the teacher's report: $(cat "$dir/err.txt")"
grep -qx 'Totals: 2 students, 4 sessions, 84 attempts, .* correct' <<<"$out" ||
  fail "the teacher's report: $(grep '^Totals' <<<"$out")"
# An account outside the class reaches nothing.
as 40004 - "$dir/bin/quorvel-report" "$record" > /dev/null 2> "$dir/err.txt" &&
  fail "an account outside the class read the record"
[ "$(cat "$dir/err.txt")" = "quorvel-report: $record: Permission denied" ] ||
  fail "outside the class: '$(cat "$dir/err.txt")'"

# A record that other users may read: the quiz refuses it, unchanged; the
# report reads it.
as 40003 class chmod o+r "$record"
before=$(cksum < "$record")
out=$(echo 1 | as 40001 class "$dir/bin/quorvel" --record "$record" --student s40001 2> "$dir/err.txt")
status=$?
[ "$status" -eq 1 ] && [ -z "$out" ] ||
  fail "a record open to others: status $status, output '$out'"
[ "$(cat "$dir/err.txt")" = "quorvel: $record: open to every user; run chmod o-rwx on it first" ] ||
  fail "a record open to others: '$(cat "$dir/err.txt")'"
[ "$(cksum < "$record")" = "$before" ] || fail "a record open to others was changed"
as 40003 class "$dir/bin/quorvel-report" "$record" > /dev/null 2> "$dir/err.txt" ||
  fail "the report of a record open to others: $(cat "$dir/err.txt")"

[ "$failures" -eq 0 ] && echo "all account checks passed"
exit $((failures > 0))
