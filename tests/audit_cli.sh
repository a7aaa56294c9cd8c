#!/usr/bin/env bash
# Command-line checks of quorvel-audit. Usage: audit_cli.sh path/to/quorvel-audit
set -u
audit=$1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
usage='usage: quorvel-audit [--csv] [--help] [--version]'

for args in '--bogus' '-x' 'extra' '--csv extra' '--help=yes'; do
  # shellcheck disable=SC2086
  out=$("$audit" $args 2>/tmp/audit_err.$$)
  status=$?
  [ "$status" -eq 2 ] || fail "'$args': status $status"
  [ -z "$out" ] || fail "'$args': wrote to standard output"
  grep -qxF "$usage" /tmp/audit_err.$$ || fail "'$args': no usage line on standard error"
done
rm -f /tmp/audit_err.$$

out=$("$audit" --help) && [ "${out%%$'\n'*}" = "$usage" ] || fail "--help"
out=$("$audit" --version) && [[ "$out" =~ ^quorvel-audit\ [0-9]+\.[0-9]+ ]] || fail "--version: '$out'"

report=$("$audit") || fail "report: status $?"
grep -q '^Ambiguous turns: ' <<<"$report" || fail "report: no ambiguous share"
grep -q '^Forced turns: ' <<<"$report" || fail "report: no forced share"

check=$("$audit" --csv | awk -F, '
  NR == 1 { if ($0 != "profile,facts,question,forced,ambiguous,probability") print "header: " $0; next }
  NF != 6 { print "row " NR ": " $0 }
  { sum += $6 }
  END { if (sum < 1 - 1e-9 || sum > 1 + 1e-9) print "probabilities sum to " sum }')
[ -z "$check" ] || fail "csv: $check"

[ "$failures" -eq 0 ] && echo "all audit command-line checks passed"
exit $((failures > 0))
