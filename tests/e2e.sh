#!/usr/bin/env bash
# End-to-end checks of the real quorvel binary on piped input.
# Usage: e2e.sh path/to/quorvel
set -u
quorvel=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

banner=$'Year 11 Quorvel v1 (26/03/09)\nPlease report any bugs or unanswerable questions.'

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
# question, and there is one verdict per turn.
out=$( { yes 1 2>/dev/null | head -n 2000; echo 0; } | "$quorvel")
status=$?
[ "$status" -eq 0 ] || fail "long session: status $status"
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
[ -z "$report" ] || fail "long session: $report"

# Output that cannot be written ends the quiz with status 1 and a message.
err=$(timeout 10 bash -c 'yes 1 2>/dev/null | "$1" > /dev/full' _ "$quorvel" 2>&1)
status=$?
[ "$status" -eq 1 ] || fail "/dev/full: status $status"
[ "$err" = "quorvel: write error: No space left on device" ] || fail "/dev/full: message '$err'"

# A closed pipe ends the program by SIGPIPE, as it ends other tools. The
# signal is reset to its default first, in case the test runner ignores it.
status=$(timeout 10 bash -c 'yes 1 2>/dev/null | env --default-signal=PIPE "$1" | head -n 3 > /dev/null; echo "${PIPESTATUS[1]}"' _ "$quorvel")
[ "$status" = 141 ] || fail "closed pipe: status $status"

[ "$failures" -eq 0 ] && echo "all end-to-end checks passed"
exit $((failures > 0))
