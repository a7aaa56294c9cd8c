#!/usr/bin/env bash
# Command-line checks of quorvel-report --evaluate, on a simulated class
# whose answers follow a hidden ability per student and difficulty per item.
# Usage: evaluate_cli.sh path/to/quorvel-report path/to/quorvel_class_fill
#                        path/to/quorvel_record_fill
set -u
report=$(realpath "$1")
class_fill=$(realpath "$2")
record_fill=$(realpath "$3")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# On tmpfs where there is one: the fill commits every turn.
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
err=$(mktemp)
trap 'rm -rf "$dir" "$err"' EXIT
hint="Try 'quorvel-report --help' for more information."
cd "$dir" || exit 1

# A class of 30, 10 sessions of 30 turns each: 300 attempts a student. With
# 100 to 250 a student the Elo model ranks the answers better than both
# baselines (AUC) but is not ahead of the items' facility in log loss: a new
# ability's early steps, K = 4 on each kind, overshoot.
"$class_fill" class.db 30 10 30 || fail "could not fill class.db"

# Misuse: --evaluate predicts the whole class, as text.
while IFS='|' read -r args complaint; do
  # shellcheck disable=SC2086
  out=$("$report" $args 2>"$err")
  status=$?
  [ "$status" -eq 2 ] || fail "'$args': status $status"
  [ -z "$out" ] || fail "'$args': wrote to standard output"
  [ "$(cat "$err")" = "quorvel-report: $complaint"$'\n'"$hint" ] ||
    fail "'$args': standard error was '$(cat "$err")'"
done <<CASES
--evaluate|missing record FILE
--evaluate --csv class.db|--evaluate goes with --since and --until alone; it predicts the whole class
--evaluate --html class.db|--evaluate goes with --since and --until alone; it predicts the whole class
--evaluate --student ada class.db|--evaluate goes with --since and --until alone; it predicts the whole class
--evaluate --csv=moodle --roster r.csv class.db|--evaluate goes with --since and --until alone; it predicts the whole class
--evaluate=yes class.db|option '--evaluate' doesn't allow an argument
CASES

expected="Quorvel evaluation: 30 students, 9000 settled attempts
Record: class.db
Students in 5 folds by name; 95% intervals from 1000 resamples of students

predictor      log loss             RMSE                 AUC
class average  0.607 (0.560-0.655)  0.456 (0.431-0.480)  0.460 (0.383-0.545)
item facility  0.577 (0.525-0.629)  0.442 (0.416-0.468)  0.649 (0.626-0.678)
Elo model      0.558 (0.497-0.617)  0.433 (0.404-0.460)  0.716 (0.676-0.749)"
out=$("$report" --evaluate class.db 2>"$err") || fail "--evaluate: status $?"
[ -z "$(cat "$err")" ] || fail "--evaluate: standard error '$(cat "$err")'"
[ "$out" = "$expected" ] || fail "--evaluate: the output was
$out"
# Whatever the figures: the Elo model ahead of both baselines in log loss.
awk '/^class average/ { a = $3 } /^item facility/ { f = $3 } /^Elo model/ { e = $3 }
     END { exit !(e < a && e < f) }' <<<"$out" ||
  fail "--evaluate: the Elo model is not ahead of both baselines in log loss"
wide=$(awk 'length > 80' <<<"$out")
[ -z "$wide" ] || fail "--evaluate: lines wider than 80 columns: $wide"
# The same again, and the same when the record is named twice.
[ "$("$report" --evaluate class.db)" = "$out" ] || fail "--evaluate: a second run differs"
[ "$("$report" --evaluate class.db ./class.db | sed 1,2d)" = "$(sed 1,2d <<<"$out")" ] ||
  fail "--evaluate: a record named twice counts twice"

# A span is named in the heading, wrapped to 80 columns.
out=$(TZ=UTC "$report" --evaluate --since 2026-03-09 class.db) || fail "--since: status $?"
[ "$(head -n 1 <<<"$out")" = "Quorvel evaluation: 30 students, 9000 settled attempts, answers since 2026-03-09" ] ||
  fail "--since: heading '$(head -n 1 <<<"$out")'"
out=$(TZ=UTC "$report" --evaluate --since 2026-03-09 --until 2026-03-31 class.db) ||
  fail "--since --until: status $?"
[ "$(head -n 2 <<<"$out")" = "Quorvel evaluation: 30 students, 9000 settled attempts, answers from 2026-03-09
  to 2026-03-31" ] || fail "--since --until: heading '$(head -n 2 <<<"$out")'"
wide=$(awk 'length > 80' <<<"$out")
[ -z "$wide" ] || fail "--since --until: lines wider than 80 columns: $wide"

# Too few students, none in the span, an empty record: status 1, a message,
# nothing on standard output.
"$record_fill" three.db 3 5 || fail "could not fill three.db"
install -m 600 /dev/null empty.db
while IFS='|' read -r args complaint; do
  # shellcheck disable=SC2086
  out=$("$report" --evaluate $args 2>"$err")
  status=$?
  [ "$status" -eq 1 ] || fail "'--evaluate $args': status $status"
  [ -z "$out" ] || fail "'--evaluate $args': wrote to standard output"
  [ "$(cat "$err")" = "quorvel-report: $complaint" ] ||
    fail "'--evaluate $args': standard error was '$(cat "$err")'"
done <<CASES
three.db|--evaluate needs 5 students with settled attempts at least; the records have 3
--until 2026-03-01 class.db|--evaluate needs 5 students with settled attempts at least; the records have 0
empty.db|--evaluate needs 5 students with settled attempts at least; the records have 0
missing.db|missing.db: No such file or directory
CASES

[ "$failures" -eq 0 ] || exit 1
echo "evaluate_cli: all checks passed"
