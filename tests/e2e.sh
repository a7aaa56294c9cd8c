#!/usr/bin/env bash
# End-to-end checks of the real quorvel binary on piped input.
# Usage: e2e.sh path/to/quorvel
set -u
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Every run is bounded, so that a quiz that hangs fails the check instead.
printf '#!/bin/sh\nexec timeout 30 "%s" "$@"\n' "$1" > "$work/quorvel"
chmod +x "$work/quorvel"
quorvel=$work/quorvel

banner=$'Year 11 Quorvel v1 (26/03/09)\nPlease report any bugs or unanswerable questions.'
hint="Try 'quorvel --help' for more information."

# Each of these ends the quiz after one turn with status 0.
for input in '0' '' 'word' '-5' '2147483648'; do
  out=$(printf '%s\n' "$input" | "$quorvel")
  status=$?
  [ "$status" -eq 0 ] || fail "input '$input': status $status"
  [ "${out:0:${#banner}}" = "$banner" ] || fail "input '$input': no banner first"
  turns=$(grep -c '^Mystery Substance:$' <<<"$out")
  [ "$turns" -eq 1 ] || fail "input '$input': $turns turns"
done

# A long session: every verdict is "Correct." or names an option of its
# question, and there is one verdict per turn; in both modes.
for mode in '' '--strict'; do
  # shellcheck disable=SC2086
  out=$( { yes 1 2>/dev/null | head -n 2000; echo 0; } | "$quorvel" $mode)
  status=$?
  [ "$status" -eq 0 ] || fail "long session $mode: status $status"
  report=$(awk '
    /^Mystery Substance:$/ { turns++; delete opts; next }
    /^[0-9]+\. / { sub(/^[0-9]+\. /, ""); opts[$0] = 1; next }
    /^Correct\.$/ { verdicts++; next }
    /^Incorrect, correct answer is / {
      verdicts++
      name = substr($0, length("Incorrect, correct answer is ") + 1)
      if (!(name in opts)) { print "verdict names no option: " name; bad++ }
    }
    END { if (turns != 2001 || verdicts != turns) print "turns " turns ", verdicts " verdicts
          exit bad > 0 }' <<<"$out")
  [ -z "$report" ] || fail "long session $mode: $report"
done

# A failing read ends the quiz after the turn's verdict, with a message and
# status 1.
while IFS='|' read -r redirect message; do
  out=$(bash -c "\"\$1\" $redirect" _ "$quorvel" 2>"$work/err")
  status=$?
  [ "$status" -eq 1 ] || fail "stdin $redirect: status $status"
  [ "${out:0:${#banner}}" = "$banner" ] || fail "stdin $redirect: no banner first"
  [ "$(grep -c '^Mystery Substance:$' <<<"$out")" -eq 1 ] || fail "stdin $redirect: not one turn"
  [[ "${out##*$'\n'}" == "Incorrect, correct answer is "* ]] || fail "stdin $redirect: no verdict last"
  [ "$(cat "$work/err")" = "quorvel: read error: $message" ] ||
    fail "stdin $redirect: standard error was '$(cat "$work/err")'"
done <<'CASES'
<&-|Bad file descriptor
< /|Is a directory
CASES

# Output that cannot be written ends the quiz with status 1 and a message.
err=$(timeout 10 bash -c 'yes 1 2>/dev/null | "$1" > /dev/full' _ "$quorvel" 2>&1)
status=$?
[ "$status" -eq 1 ] || fail "/dev/full: status $status"
[ "$err" = "quorvel: write error: No space left on device" ] || fail "/dev/full: message '$err'"

# A closed pipe ends the program by SIGPIPE, as it ends other tools. The
# signal is reset to its default first, in case the test runner ignores it.
status=$(timeout 10 bash -c 'yes 1 2>/dev/null | env --default-signal=PIPE "$1" | head -n 3 > /dev/null; echo "${PIPESTATUS[1]}"' _ "$quorvel")
[ "$status" = 141 ] || fail "closed pipe: status $status"

# The command line. Each case: the expected status, the expected standard
# error, then the arguments. Misuse writes nothing on standard output.
cli() {
  local status=$1 err=$2
  shift 2
  out=$(echo 0 | "$quorvel" "$@" 2>"$work/err")
  local got=$?
  [ "$got" -eq "$status" ] || fail "$*: status $got"
  [ "$(cat "$work/err")" = "$err" ] || fail "$*: standard error was '$(cat "$work/err")'"
  if [ "$status" -eq 2 ] && [ -n "$out" ]; then fail "$*: wrote to standard output"; fi
}
misuse() { local complaint=$1; shift; cli 2 "quorvel: $complaint"$'\n'"$hint" "$@"; }
misuse "unrecognized option '--bogus'" --bogus
misuse "invalid option -- 'x'" -x
misuse "unexpected argument 'extra'" extra
misuse "unexpected argument 'extra'" --score extra
misuse "option '--seed' requires an argument" --seed
misuse "option '--strict' doesn't allow an argument" --strict=yes
misuse "option '--seed' requires an argument" --se
misuse "option '--s' is ambiguous; possibilities: '--strict' '--score' '--seed' '--student'" --s
misuse "option '--tu=3' is ambiguous; possibilities: '--tutor' '--turns'" --tu=3
# Arguments are echoed with their control characters quoted, so that a
# complaint stays on one line and cannot drive the terminal.
misuse "unrecognized option '--'\$'\\033''[2J'" $'--\e[2J'
misuse "unexpected argument 'a'\$'\\n\\t''b'" $'a\n\tb'
cli 2 "quorvel: invalid seed '5'\$'\\n'" --seed $'5\n'
# A C1 control in UTF-8 form (U+009B, which some terminals take as ESC [)
# and a bidirectional override are escaped byte by byte.
cli 2 "quorvel: invalid number of turns \$'\\302\\233''2J'" --turns $'\xc2\x9b2J'
cli 2 "quorvel: invalid number of turns '1'\$'\\342\\200\\256'" --turns $'1\xe2\x80\xae'
misuse "option '--student' needs '--record FILE'" --student ann
for turns in 0 -1 +1 1x '' 4294967296 99999999999999999999; do
  cli 2 "quorvel: invalid number of turns '$turns'" --turns "$turns"
  cli 2 "quorvel: invalid number of turns '$turns'" "--turns=$turns"
done
for seed in -1 +1 12x ' 1' '1 ' 4294967296 99999999999999999999 '' 0x10; do
  cli 2 "quorvel: invalid seed '$seed'" --seed "$seed"
  cli 2 "quorvel: invalid seed '$seed'" "--seed=$seed"
done
for args in '--seed 0' '--seed 4294967295' '--seed=7' '--strict' '--score' '--str --sc'; do
  # shellcheck disable=SC2086
  cli 0 '' $args
done

out=$("$quorvel" --help) || fail "--help: status $?"
[ "${out%%$'\n'*}" = 'usage: quorvel [--tutor] [--strict] [--explain] [--forgiving] [--score]' ] ||
  fail "--help: '${out%%$'\n'*}'"
for option in --tutor --strict --explain --forgiving --score --turns --seed --record --student --bank --list-banks \
              --help --version; do
  grep -q -- "^  $option" <<<"$out" || fail "--help does not describe $option"
done
out=$("$quorvel" --version) && [[ "$out" =~ ^quorvel\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "--version: '$out'"
for option in --help --version; do
  "$quorvel" $option > /dev/full 2>"$work/err"
  status=$?
  [ "$status" -eq 1 ] || fail "$option > /dev/full: status $status"
  [ "$(cat "$work/err")" = "quorvel: write error: No space left on device" ] ||
    fail "$option > /dev/full: standard error was '$(cat "$work/err")'"
done
"$quorvel" --version >&- 2>"$work/err"
[ $? -eq 1 ] && [ "$(cat "$work/err")" = "quorvel: write error: Bad file descriptor" ] ||
  fail "--version >&-: '$(cat "$work/err")'"

# --seed replays a session, in either spelling and either mode, and replays
# the session that a run without arguments plays when the clock reads N.
{ yes 1 2>/dev/null | head -n 50; echo 0; } > "$work/input"
for mode in '' '--strict'; do
  # shellcheck disable=SC2086
  a=$("$quorvel" $mode --seed 12345 < "$work/input")
  # shellcheck disable=SC2086
  b=$("$quorvel" $mode --seed=12345 < "$work/input")
  [ "$a" = "$b" ] || fail "--seed 12345 $mode: two runs differ"
done
# The run's clock read a second from its start to its end, however long a
# loaded machine makes it take: one of those seeds replays it.
before=$(date +%s)
clock=$("$quorvel" < "$work/input")
after=$(date +%s)
replayed=no
for ((seed = before; seed <= after; seed++)); do
  [ "$clock" = "$("$quorvel" --seed "$seed" < "$work/input")" ] && { replayed=yes; break; }
done
[ "$replayed" = yes ] || fail "no --seed from $before to $after replays the run of those seconds"

# --score adds one line after the last verdict, and changes nothing else.
for input in '0' '1 1 1 2 2 1 3 0' '1 1 word' '1 2 1'; do
  plain=$(printf '%s\n' "$input" | "$quorvel" --seed 99)
  scored=$(printf '%s\n' "$input" | "$quorvel" --seed 99 --score)
  asked=$(($(grep -c '^Mystery Substance:$' <<<"$plain") - 1))
  correct=$(grep -c '^Correct\.$' <<<"$plain")
  # The ending turn is never graded correct: its entry names no option.
  [ "$scored" = "$plain"$'\n'"Score: $correct of $asked correct." ] ||
    fail "--score on '$input': '${scored##*$'\n'}'"
done
out=$("$quorvel" --score <&- 2>/dev/null)
[ "${out##*$'\n'}" = "Score: 0 of 0 correct." ] || fail "--score after a failing read: '${out##*$'\n'}'"

# --turns N ends after the N-th verdict with status 0; an earlier 0 still
# ends it earlier.
for case in '3|1 1 1 1 1|3' '1|1 1|1' '5|1 0 1|2' '4294967295|0|1'; do
  IFS='|' read -r n input turns <<<"$case"
  out=$(printf '%s\n' "$input" | "$quorvel" --turns "$n" --seed 7)
  status=$?
  [ "$status" -eq 0 ] || fail "--turns $n on '$input': status $status"
  [ "$(grep -c '^Mystery Substance:$' <<<"$out")" -eq "$turns" ] ||
    fail "--turns $n on '$input': not $turns turns"
  [[ "${out##*$'\n'}" == Correct. || "${out##*$'\n'}" == "Incorrect, correct answer is "* ]] ||
    fail "--turns $n on '$input': ends with '${out##*$'\n'}'"
done

# --tutor: strict, explained, forgiving and scored. It never asks a question
# the facts do not settle, never ends on a typo, and a round of --turns
# ends with the score.
out=$({ yes 1 2>/dev/null | head -n 3000; } | "$quorvel" --tutor 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "--tutor: status $status"
grep -q 'do not settle' <<<"$out" && fail "--tutor asked an unsettled question"
[ "$(grep -c '^It was ' <<<"$out")" -eq 3000 ] || fail "--tutor: not one explanation per answer"
[[ "$out" == *$'or 0 to stop): \nScore: '*' of 3000 correct.' ]] ||
  fail "--tutor: did not end on a fresh line with the score: '${out: -80}'"
out=$(printf 'two\n-\n1abc\n\n99999999999999999999\n' | "$quorvel" --tutor --seed 3)
[ "$(grep -c '^Mystery Substance:$' <<<"$out")" -eq 1 ] || fail "--tutor ended on a typo"
[ "$(grep -c 'stop): Please type a number from 1 to [23], or 0 to stop\.$' <<<"$out")" -eq 5 ] ||
  fail "--tutor did not ask again after each typo"
[ "${out##*$'\n'}" = "Score: 0 of 0 correct." ] || fail "--tutor on typos: '${out##*$'\n'}'"
# A wrong option under --tutor: after what the substance was, the shown fact
# that rules out the kind that would have given it.
out=$(printf '1\n1\n1\n' | "$quorvel" --tutor --bank classic --turns 3 --seed 10)
ending='Your answer (1-3, or 0 to stop): Incorrect, correct answer is substance has primary bonding only
It was an ionic compound.
Why not dispersion forces: a molecular substance with dispersion forces would show "Structure: molecular".
Score: 2 of 3 correct.'
[[ "$out" == *$'\n'"$ending" ]] || fail "--tutor --seed 10: no Why-not line: '${out: -300}'"
[ "$(grep -c '^Why not ' <<<"$out")" -eq 1 ] || fail "--tutor --seed 10: not one Why-not line"
a=$(printf '1\n2\n1\n' | "$quorvel" --tutor --turns 2 --seed 11)
b=$(printf '1\n2\n1\n' | "$quorvel" --seed 11 --turns=2 --forgiving --score --explain --bank bonding)
[ "$a" = "$b" ] || fail "--tutor is not --bank bonding --explain --forgiving --score"
grep -q '^It was .* such as ' <<<"$a" || fail "--tutor does not play the bonding bank: '$a'"
# With another bank, the tutor plays that one.
a=$(printf '1\n2\n1\n' | "$quorvel" --tutor --bank classic --turns 2 --seed 11)
b=$(printf '1\n2\n1\n' | "$quorvel" --seed 11 --turns=2 --forgiving --score --explain --bank classic)
[ "$a" = "$b" ] || fail "--tutor --bank classic is not the tutor on classic"
[ "$(grep -c '^Mystery Substance:$' <<<"$a")" -eq 2 ] || fail "--tutor --turns 2: not two turns"
[[ "${a##*$'\n'}" == "Score: "*" of 2 correct." ]] || fail "--tutor --turns 2: '${a##*$'\n'}'"

# Under any address-space limit the quiz runs, is refused by the loader
# (127), or says that memory ran out; it never aborts. The real binary runs
# here, since the timeout wrapper needs memory of its own. Skipped where no
# limit in the range lets the quiz start (the sanitizers reserve far more).
if (ulimit -v 9000; "$1" --version) >/dev/null 2>&1; then
  for kib in $(seq 4000 16 9000); do
    err=$( (ulimit -v "$kib"; echo 0 | "$1") 2>&1 >/dev/null)
    status=$?
    case $status in
      0 | 127) ;;
      1) [ "$err" = "quorvel: memory exhausted" ] || fail "under $kib KiB: '$err'" ;;
      *) fail "under $kib KiB: status $status: $err" ;;
    esac
  done
else
  echo "note: the quiz does not start under 9000 KiB; memory exhaustion not checked"
fi

[ "$failures" -eq 0 ] && echo "all end-to-end checks passed"
exit $((failures > 0))
