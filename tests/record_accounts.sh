#!/usr/bin/env bash
# A class on one computer, each student under an account of their own: two
# student uids and a teacher uid (setpriv, numeric ids, no users made), the
# class's group 40000. The teacher makes a group record in a setgid, sticky
# folder, both students record into it at once, the teacher reads it, a
# classmate can neither remove the record nor forge its marks, and a record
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

as 40003 class install -d -m 3770 -g 40000 "$class" || fail "the teacher could not make the folder"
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

# The sticky folder: a classmate can neither delete nor rename the record.
as 40002 class rm -f "$record" 2>/dev/null
as 40002 class mv "$record" "$class/moved.db" 2>/dev/null
[ -f "$record" ] && [ ! -e "$class/moved.db" ] || fail "a classmate removed the record from the sticky folder"
# A commit cut short leaves a journal that only its student or the teacher
# may remove: another student's quiz says so; the teacher's sqlite3 clears it.
as 40001 class sqlite3 "$record" "PRAGMA cache_size = 2; BEGIN; CREATE TABLE filler (x);
  WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200)
  INSERT INTO filler SELECT randomblob(2000) FROM n;" ".shell kill -KILL \$PPID" >/dev/null 2>&1
[ -s "$record-journal" ] || fail "no journal of the commit cut short"
out=$(echo 0 | as 40002 class "$dir/bin/quorvel" --record "$record" --student s40002 2> "$dir/err.txt")
[ $? -eq 1 ] && [ -z "$out" ] &&
  [ "$(cat "$dir/err.txt")" = "quorvel: $record: an unfinished commit of another user is in a journal beside it, which only they or the folder's owner may remove; a quiz of theirs that records into it rolls the commit back" ] ||
  fail "a classmate's unfinished commit: '$(cat "$dir/err.txt")'"
as 40003 class sqlite3 "$record" 'PRAGMA quick_check' >/dev/null || fail "the teacher's sqlite3 on the record"
[ ! -e "$record-journal" ] || fail "the teacher's sqlite3 left the journal"
# An empty journal that a classmate left, which no one else may write:
# every other quiz says whose it is and stops before the banner; once the
# teacher removes it, the quiz records again.
as 40002 class sh -c "umask 022 && : > '$record-journal'" || fail "the classmate's empty journal"
out=$(echo 0 | as 40001 class "$dir/bin/quorvel" --record "$record" --student s40001 2> "$dir/err.txt")
[ $? -eq 1 ] && [ -z "$out" ] &&
  [ "$(cat "$dir/err.txt")" = "quorvel: $record: the journal beside it, class.db-journal, belongs to user 40002 and this account may not write it; the folder's owner removes it with rm" ] ||
  fail "a classmate's empty journal: '$(cat "$dir/err.txt")'"
as 40003 class rm -f "$record-journal" || fail "the teacher could not remove the journal"
printf '1\n0\n' | as 40001 class "$dir/bin/quorvel" --record "$record" --student s40001 >/dev/null 2> "$dir/err.txt" ||
  fail "after the teacher removed the journal: '$(cat "$dir/err.txt")'"
# Marks that a classmate changes with sqlite3 are caught and not counted.
before=$(as 40003 class "$dir/bin/quorvel-report" "$record" 2>&1 | grep '^Totals')
as 40002 class sqlite3 "$record" 'UPDATE turns SET correct = 1 - correct' || fail "a classmate's sqlite3"
out=$(as 40003 class "$dir/bin/quorvel-report" "$record" 2> "$dir/err.txt") ||
  fail "the report after changed marks: $(cat "$dir/err.txt")"
[ "$(grep '^Totals' <<<"$out")" = "$before" ] ||
  fail "changed marks moved the totals: '$(grep '^Totals' <<<"$out")', not '$before'"
grep -q "^85 stored marks disagree with the bank's marking of its turn;" <<<"$out" ||
  fail "changed marks are not said: $(grep -i 'disagree' <<<"$out")"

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
