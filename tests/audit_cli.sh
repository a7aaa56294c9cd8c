#!/usr/bin/env bash
# Command-line checks of quorvel-audit. Usage: audit_cli.sh path/to/quorvel-audit
set -u
audit=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
err=$(mktemp)
csv=$(mktemp)
trap 'rm -f "$err" "$csv"' EXIT
hint="Try 'quorvel-audit --help' for more information."

# Misuse: one complaint naming the program, the hint, nothing on standard
# output, status 2.
while IFS='|' read -r args complaint; do
  # shellcheck disable=SC2086
  out=$("$audit" $args 2>"$err")
  status=$?
  [ "$status" -eq 2 ] || fail "'$args': status $status"
  [ -z "$out" ] || fail "'$args': wrote to standard output"
  [ "$(cat "$err")" = "quorvel-audit: $complaint"$'\n'"$hint" ] ||
    fail "'$args': standard error was '$(cat "$err")'"
done <<'CASES'
--bogus|unrecognized option '--bogus'
-x|invalid option -- 'x'
extra|unexpected argument 'extra'
--csv extra|unexpected argument 'extra'
--help=yes|option '--help' doesn't allow an argument
CASES

out=$("$audit" --help) && [ "${out%%$'\n'*}" = 'usage: quorvel-audit [--strict] [--bank NAME|FILE] [--csv | --sql]' ] ||
  fail "--help: '${out%%$'\n'*}'"
out=$("$audit" --version) && [[ "$out" =~ ^quorvel-audit\ [0-9]+\.[0-9]+ ]] || fail "--version: '$out'"

# Every way of writing reports a failed write and exits 1.
for args in '--help' '--version' '' '--csv' '--strict'; do
  # shellcheck disable=SC2086
  "$audit" $args > /dev/full 2>"$err"
  status=$?
  [ "$status" -eq 1 ] || fail "'$args' > /dev/full: status $status"
  [ "$(cat "$err")" = "quorvel-audit: write error: No space left on device" ] ||
    fail "'$args' > /dev/full: standard error was '$(cat "$err")'"
done
"$audit" --version >&- 2>"$err"
status=$?
[ "$status" -eq 1 ] || fail "--version >&-: status $status"
[ "$(cat "$err")" = "quorvel-audit: write error: Bad file descriptor" ] ||
  fail "--version >&-: standard error was '$(cat "$err")'"

for mode in '' '--strict'; do
  # shellcheck disable=SC2086
  report=$("$audit" $mode) || fail "report $mode: status $?"
  grep -q '^Ambiguous turns: ' <<<"$report" || fail "report $mode: no ambiguous share"
  grep -q '^Forced turns: ' <<<"$report" || fail "report $mode: no forced share"
  grep -q '^Asked question by substance' <<<"$report" || fail "report $mode: no question shares"

  # shellcheck disable=SC2086
  # RFC 4180: every record ends with CRLF.
  check=$("$audit" $mode --csv | awk -F, -v RS='\r\n' -v strict="$mode" '
    NR == 1 { if ($0 != "profile,kind,facts,facts_displayed,question,question_displayed,forced,ambiguous,probability") print "header: " $0; next }
    NF != 9 { print "row " NR ": " $0 }
    strict && ($7 != 0 || $8 != 0) { print "strict row " NR " is forced or ambiguous: " $0 }
    { sum += $9 }
    END { if (sum < 1 - 1e-9 || sum > 1 + 1e-9) print "probabilities sum to " sum }')
  [ -z "$check" ] || fail "csv $mode: $check"
done
grep -q 'redraw' <<<"$("$audit" --strict)" || fail "strict report: no redraw column"

# Memory exhaustion ends the audit with a message, never with a truncated
# report: from the smallest address-space limit that lets it start, each of
# 22 limits 700 KiB apart, up past what the whole CSV needs, either gives the
# whole CSV or "memory exhausted" and status 1.
# Skipped where no such limit is found (the sanitizers reserve far more).
lowest=
for kib in $(seq 4000 250 16000); do
  if (ulimit -v "$kib"; "$audit" --version) >/dev/null 2>&1; then lowest=$kib; break; fi
done
if [ -n "$lowest" ]; then
  rows=$("$audit" --csv | wc -l)
  exhausted=no
  for kib in $(seq "$lowest" 700 $((lowest + 14700))); do
    (ulimit -v "$kib"; "$audit" --csv) >"$csv" 2>"$err"
    status=$?
    if [ "$status" -eq 0 ]; then
      [ "$(wc -l < "$csv")" -eq "$rows" ] && [ -z "$(tail -c 1 "$csv")" ] ||
        fail "under $kib KiB: status 0 with $(wc -l < "$csv") of $rows lines"
    elif [ "$status" -eq 1 ]; then
      exhausted=yes
      [ "$(cat "$err")" = "quorvel-audit: memory exhausted" ] ||
        fail "under $kib KiB: standard error was '$(cat "$err")'"
    else
      fail "under $kib KiB: status $status"
    fi
  done
  [ "$exhausted" = yes ] || echo "note: the audit never ran out of memory above $lowest KiB"
else
  echo "note: no address-space limit lets the audit start; memory exhaustion not checked"
fi

[ "$failures" -eq 0 ] && echo "all audit command-line checks passed"
exit $((failures > 0))
