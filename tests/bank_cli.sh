#!/usr/bin/env bash
# Banks on the command line: finding one by name, listing them, refusing a
# bank with faults or one that cannot be played, in the quiz and the audit
# alike, and the SQL that installs a bank on a server.
# Usage: bank_cli.sh path/to/quorvel path/to/quorvel-audit SETUP_SQL
set -u
quiz=$1
audit=$2
setup=$3
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
folder=$(cd "$(dirname "$quiz")" && pwd)
banks=$folder/banks

# The shipped banks, by name, title and path, from the build tree's folder.
listed=$("$quiz" --list-banks 2>"$dir/err")
[ $? -eq 0 ] || fail "--list-banks: status"
grep -qx "classic  Year 11 chemical bonding  *$banks/classic.toml" <<<"$listed" ||
  fail "--list-banks: no classic line in '$listed'"
grep -q "^bonding  .*  $banks/bonding.toml\$" <<<"$listed" ||
  fail "--list-banks: no bonding line in '$listed'"

# A name found nowhere is misuse, naming both folders.
out=$("$quiz" --bank nosuch 2>"$dir/err")
[ $? -eq 2 ] || fail "--bank nosuch: status"
[ -z "$out" ] || fail "--bank nosuch: wrote '$out'"
expected="quorvel: no bank named 'nosuch' in $banks or $folder/../share/quorvel/banks (--list-banks lists them)"
[ "$(cat "$dir/err")" = "$expected" ] || fail "--bank nosuch: '$(cat "$dir/err")'"

# A bank with faults is refused whole, by both programs, each fault at its
# line and column, and nothing is played.
cat >"$dir/faults.toml" <<'TOML'
name = "faults"
title = "Two faults"
[[kind]]
id = "A"
is = "a"
[[kind]]
id = "B"
is = "b"
[[question]]
label = "Colour"
text = "What colour?"
optoins = ["red", "blue"]
TOML
for program in "$quiz" "$audit"; do
  name=$(basename "$program")
  out=$("$program" --bank "$dir/faults.toml" 2>"$dir/err")
  [ $? -eq 1 ] || fail "$name faults.toml: status"
  [ -z "$out" ] || fail "$name faults.toml: wrote to standard output"
  expected="$name: $dir/faults.toml:9:1: this question has no 'options'
$name: $dir/faults.toml:9:1: this question has no 'answers'
$name: $dir/faults.toml:10:9: the label 'Colour' must end in ':'
$name: $dir/faults.toml:12:1: unknown key 'optoins'; did you mean 'options'?"
  [ "$(cat "$dir/err")" = "$expected" ] || fail "$name faults.toml: '$(cat "$dir/err")'"
done

# A kind that no facts let the quiz ask anything is refused at its line:
# K0 says yes to all four questions, and each other kind differs from it on
# one, so whichever question K0 is asked, one kind shows every other fact.
{
  printf 'name = "stuck"\ntitle = "t"\n'
  for k in 0 1 2 3 4; do printf '[[kind]]\nid = "K%s"\nis = "kind %s"\n' $k $k; done
  for q in 0 1 2 3; do
    printf '[[question]]\nlabel = "Q%s:"\ntext = "q%s?"\noptions = ["yes", "no"]\n' $q $q
    printf 'answers = { K0 = "yes"'
    for k in 1 2 3 4; do
      [ $((k - 1)) -eq $q ] && a=no || a=yes
      printf ', K%s = "%s"' $k $a
    done
    printf ' }\n'
  done
} >"$dir/stuck.toml"
refusal="$dir/stuck.toml:3:1: no facts of the kind 'K0' settle any question it answers, so the quiz could never ask it one"
out=$(echo 1 | "$quiz" --bank "$dir/stuck.toml" 2>"$dir/err")
[ $? -eq 1 ] || fail "quiz stuck.toml: status"
[ -z "$out" ] || fail "quiz stuck.toml: played '$out'"
[ "$(cat "$dir/err")" = "quorvel: $refusal" ] || fail "quiz stuck.toml: '$(cat "$dir/err")'"
out=$("$audit" --bank "$dir/stuck.toml" 2>"$dir/err")
[ $? -eq 1 ] || fail "audit stuck.toml: status"
[ -z "$out" ] || fail "audit stuck.toml: wrote to standard output"
grep -qxF "quorvel-audit: $refusal" "$dir/err" || fail "audit stuck.toml: '$(cat "$dir/err")'"
# Its warnings name the question's line and the kind in doubt.
grep -qxF "quorvel-audit: $dir/stuck.toml:18:1: warning: 'K0' is never asked 'q0?' settled: 'K1' shows every other fact it shows and answers it otherwise; they differ on no other question" "$dir/err" ||
  fail "audit stuck.toml: no warning for K0 and q0"

# The classic bank, audited, lists the turns of the strict audit.
"$audit" --bank classic --csv >"$dir/classic.csv" || fail "audit --bank classic: status"
"$audit" --strict --csv >"$dir/strict.csv" || fail "audit --strict: status"
cmp -s "$dir/classic.csv" "$dir/strict.csv" || fail "audit --bank classic differs from --strict"

# The shipped bonding bank is proven without a refusal, and plays.
"$audit" --bank bonding >/dev/null 2>"$dir/err" || fail "audit --bank bonding: '$(cat "$dir/err")'"
out=$(printf '1\n2\n0\n' | "$quiz" --bank bonding --seed 7 2>"$dir/err")
[ $? -eq 0 ] || fail "quiz --bank bonding: status, '$(cat "$dir/err")'"
[ "$(grep -c '^Mystery Substance:$' <<<"$out")" -eq 3 ] || fail "quiz --bank bonding: '$out'"

# A bank's session goes into the record with its bank, kept once.
for student in ann bob; do
  printf '1\n0\n' | "$quiz" --bank bonding --record "$dir/class.db" --student $student >/dev/null 2>"$dir/err" ||
    fail "--bank --record: $(cat "$dir/err")"
done
[ "$(sqlite3 "$dir/class.db" 'SELECT count(*) FROM banks; SELECT DISTINCT mode, bank FROM attempts')" = $'1\nbank|bonding' ] ||
  fail "--bank --record: $(sqlite3 "$dir/class.db" 'SELECT name FROM banks')"
[ "$(sqlite3 "$dir/class.db" 'SELECT text FROM banks')" = "$(cat "$banks/bonding.toml")" ] ||
  fail "--bank --record: the record does not keep the bank's text"

# The setup file installs the shipped banks with the statements that
# --sql prints for them, word for word.
for name in classic bonding; do
  sed -n "/^-- bank $name begins\$/,/^-- bank $name ends\$/p" "$setup" | sed '1d;$d' >"$dir/$name.sql"
  "$audit" --bank "$name" --sql | cmp -s - "$dir/$name.sql" ||
    fail "the setup file's $name is not what --sql prints"
done
grep -q "^-- Installs the bank classic in a quorvel record" "$dir/classic.sql" ||
  fail "the setup file has no classic block"
# --sql is for a bank, and instead of the report or the CSV.
out=$("$audit" --sql 2>"$dir/err")
[ $? -eq 2 ] && [ "$(head -n 1 "$dir/err")" = "quorvel-audit: option '--sql' needs '--bank'" ] ||
  fail "--sql without --bank: '$(cat "$dir/err")'"

[ "$failures" -eq 0 ] && echo "bank command lines behave"
exit $((failures > 0))
