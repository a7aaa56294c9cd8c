#!/usr/bin/env bash
# The report's page in a real browser: Debian's chromium-headless-shell
# renders it from a file, with no network and a fresh profile, and the DOM it
# builds must hold the totals and one <svg> per chart. Fails, never skips,
# when the browser is missing.
# Usage: report_browser.sh path/to/quorvel-report path/to/quorvel_record_fill
set -u
report=$1
fill=$2
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
browser=$(command -v chromium-headless-shell) || {
  echo "FAIL: chromium-headless-shell is not installed (apt-get install chromium-headless-shell)"
  exit 1
}
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

# 6 sessions of 120 attempts: 6 students, each with one session, and most
# items with the 10 attempts that list them one by one.
"$fill" "$dir/class.db" 6 120 || fail "could not fill the record"
"$report" --html "$dir/class.db" > "$dir/report.html" || fail "--html: status $?"

mkdir "$dir/profile-dom"
timeout 120 "$browser" --headless --no-sandbox --disable-gpu \
  --disable-background-networking --disable-component-update --disable-sync \
  --no-first-run --user-data-dir="$dir/profile-dom" \
  --dump-dom "file://$dir/report.html" > "$dir/dom.html" 2>"$dir/browser.err" ||
  fail "the browser failed: $(tail -n 3 "$dir/browser.err")"

grep -q '<p class="totals" id="totals">6 students, 6 sessions, 720 attempts, 66.7% correct</p>' "$dir/dom.html" ||
  fail "the DOM has no totals"
# Charts of the items, the questions and the kinds, and one trend per student.
charts=$(grep -o '<svg[^>]*class="chart"' "$dir/dom.html" | wc -l)
trends=$(grep -o '<svg[^>]*class="trend"' "$dir/dom.html" | wc -l)
[ "$charts" -eq 3 ] || fail "$charts bar charts, not 3"
[ "$trends" -eq 6 ] || fail "$trends trend charts, not 6"
for section in 'Students by kind of substance' 'Trends' 'Items, hardest first' 'Questions, hardest first' \
  'Kinds of substance, hardest first' 'Students'; do
  grep -q "<h2>$section</h2>" "$dir/dom.html" || fail "no section '$section'"
done
# The browser parsed what was written: every chart's bars are in the DOM.
bars=$(grep -o '<rect class="facility"' "$dir/dom.html" | wc -l)
# Items of fewer than 10 attempts are counted but not charted. No classic
# text holds a comma, so the attempts are the sixth field.
items=$("$report" --csv=items "$dir/class.db" | awk -F, 'NR > 1 && $6 >= 10' | wc -l)
questions=$(($("$report" --csv=questions "$dir/class.db" | wc -l) - 1))
kinds=$(($("$report" --csv=kinds "$dir/class.db" | wc -l) - 1))
[ "$bars" -eq $((items + questions + kinds)) ] || fail "$bars bars for $items items, $questions questions, $kinds kinds"
! grep -qi '<script' "$dir/dom.html" || fail "the DOM holds a script"
# The students by kind come first, one shaded cell per shown score.
[ "$(grep -o '<h2>[^<]*</h2>' "$dir/dom.html" | head -n 1)" = '<h2>Students by kind of substance</h2>' ] ||
  fail "the page does not open with the students by kind"
grep -q '<td style="background: hsl(' "$dir/dom.html" || fail "no shaded score by kind"

[ "$failures" -eq 0 ] && echo "the page rendered with its totals and every chart"
exit $((failures > 0))
