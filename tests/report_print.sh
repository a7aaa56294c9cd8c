#!/usr/bin/env bash
# The report's page printed to an A4 PDF by Debian's chromium-headless-shell,
# each page's text read back with pdftotext: no page ends in a heading, or in
# a heading and the note under it, and the students by kind print whole (no
# kind's column cut off on the right) at the page's own scale (the browser
# shrinks a page whose content is wider than the paper). The classes are
# simulated: 20, 27 and 32 students on the built-in content, whose pages put
# a heading at a page's foot unless the print style keeps it with what
# follows, and 25 students on the bonding bank, whose 13 kinds make the
# widest table. Fails, never skips, when the browser or pdftotext is
# missing.
# Usage: report_print.sh quorvel-report quorvel_class_fill quorvel quorvel_record_fill
set -u
report=$1
class_fill=$2
quiz=$3
record_fill=$4
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
browser=$(command -v chromium-headless-shell) || {
  echo "FAIL: chromium-headless-shell is not installed (apt-get install chromium-headless-shell)"
  exit 1
}
for tool in pdftotext pdfinfo; do
  command -v "$tool" >/dev/null || {
    echo "FAIL: $tool is not installed (apt-get install poppler-utils)"
    exit 1
  }
done
# On tmpfs where there is one: the fills commit every turn.
dir=$(mktemp -d -p /dev/shm 2>/dev/null || mktemp -d)
trap 'rm -rf "$dir"' EXIT

# Renders page $1.html: its DOM to $1.dom, its print to $1.pdf.
render() {
  local name=$1
  mkdir "$dir/profile-$name"
  local flags=(--headless --no-sandbox --disable-gpu
    --disable-background-networking --disable-component-update --disable-sync
    --no-first-run --user-data-dir="$dir/profile-$name")
  timeout 120 "$browser" "${flags[@]}" \
    --dump-dom "file://$dir/$name.html" > "$dir/$name.dom" 2>"$dir/$name.err" ||
    fail "$name: the browser failed on the DOM: $(tail -n 3 "$dir/$name.err")"
  timeout 120 "$browser" "${flags[@]}" --no-pdf-header-footer \
    --print-to-pdf="$dir/$name.pdf" "file://$dir/$name.html" >/dev/null 2>"$dir/$name.err" ||
    fail "$name: the browser failed to print: $(tail -n 3 "$dir/$name.err")"
}

# The words of standard input, a line each, sorted.
words() { tr -cs '[:alnum:]%.' '\n' | grep -v '^\.*$' | sort; }

# The width of the page's first "Quorvel", the title's, on page 1 of $1.
title_width() {
  pdftotext -f 1 -l 1 -bbox "$1" - |
    awk -F'"' '/>Quorvel<\/word>/ { printf "%.1f", $6 - $2; exit }'
}

# A report of one student, whose tables are narrow: the scale to print at.
"$record_fill" "$dir/small.db" 1 6 || fail "could not fill the small record"
"$report" --html "$dir/small.db" > "$dir/small.html" || fail "small: --html: status $?"
render small
scale=$(title_width "$dir/small.pdf")
[ -n "$scale" ] || fail "small: no title in the printed page"

# The built-in content's classes, eight sessions of 20 turns a student.
names=()
for students in 20 27 32; do
  "$class_fill" "$dir/class$students.db" "$students" 8 20 ||
    fail "could not fill the class of $students"
  names+=("class$students")
done
# The bonding class through the quiz itself: each student's own session,
# answers drawn from the student's number.
for s in $(seq 1 25); do
  awk -v s="$s" 'BEGIN { srand(s); for (i = 0; i < 30; i++) print 1 + int(rand() * 3); print 0 }' |
    "$quiz" --bank bonding --record "$dir/bonding.db" --student "pupil $s" --seed "$s" \
      >/dev/null 2>"$dir/quiz.err" || fail "pupil $s's session: $(cat "$dir/quiz.err")"
done
names+=(bonding)

for name in "${names[@]}"; do
  "$report" --html "$dir/$name.db" > "$dir/$name.html" || fail "$name: --html: status $?"
  render "$name"
  pages=$(pdfinfo "$dir/$name.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
  [ "${pages:-0}" -ge 3 ] || { fail "$name: ${pages:-no} pages, not several"; continue; }
  grep -q 'Page size: *594.96 x 841.92 pts (A4)' <(pdfinfo "$dir/$name.pdf") ||
    fail "$name: not printed on A4: $(pdfinfo "$dir/$name.pdf" | grep 'Page size')"

  # Each heading of the page, and after a tab the note under it if any, as
  # the browser parsed them; pdftotext writes an "&" as is.
  tr '\n' ' ' < "$dir/$name.dom" |
    grep -o '<h[23]>[^<]*</h[23]> *\(<p class="note">[^<]*</p>\)\?' |
    sed -e 's|<h[23]>\([^<]*\)</h[23]> *|\1\t|' -e 's|<p class="note">\([^<]*\)</p>|\1|' \
      -e 's/&amp;/\&/g' -e 's/  */ /g' > "$dir/$name.headings"
  [ "$(wc -l < "$dir/$name.headings")" -ge 6 ] || fail "$name: the DOM has too few headings"
  # A page ends badly when its last lines are a heading, or a heading and
  # all of the note under it.
  for page in $(seq 1 "$pages"); do
    pdftotext -f "$page" -l "$page" -layout "$dir/$name.pdf" - |
      awk -v page="$page" -v name="$name" -F'\t' '
        NR == FNR { note[$1] = $2; next }
        { sub(/^[ \f]+/, ""); sub(/[ \t]+$/, ""); if ($0 != "") line[++n] = $0 }
        END {
          for (i = n; i >= 1 && i > n - 8; --i) {
            if (!(line[i] in note)) continue
            rest = ""
            for (j = i + 1; j <= n; ++j) rest = rest (rest == "" ? "" : " ") line[j]
            gsub(/ +/, " ", rest)
            if (rest == "" || rest == note[line[i]])
              printf "FAIL: %s: page %d ends in the heading \"%s\"%s\n", name, page, line[i],
                rest == "" ? "" : " and its note"
          }
        }' "$dir/$name.headings" - > "$dir/ends"
    if [ -s "$dir/ends" ]; then
      cat "$dir/ends"
      failures=$((failures + 1))
    fi
  done

  # The page prints at the small report's scale: nothing was wider than
  # the paper.
  width=$(title_width "$dir/$name.pdf")
  [ "$width" = "$scale" ] || fail "$name: the title is $width pt wide, not $scale: the page was shrunk to fit"
  # Every word of the kinds' headings and every shaded score of the students
  # by kind is in the printed text of that section, as often as in the DOM:
  # a column cut off on the right loses its heading and its scores.
  tr '\n' ' ' < "$dir/$name.dom" | grep -o '<table class="kinds".*</table>' |
    sed 's|</table>.*||; s|<[^>]*>| |g' | words > "$dir/$name.kinds-dom"
  pdftotext -layout "$dir/$name.pdf" - |
    sed -n '/^ *Students by kind of substance *$/,/^ *Trends *$/p' | words > "$dir/$name.kinds-pdf"
  missing=$(comm -23 "$dir/$name.kinds-dom" "$dir/$name.kinds-pdf" | sort -u | tr '\n' ' ')
  [ -z "$missing" ] || fail "$name: the printed students by kind lack: $missing"
  [ "$(grep -c '%$' "$dir/$name.kinds-dom")" -gt 20 ] || fail "$name: too few scores by kind in the DOM"
done

[ "$failures" -eq 0 ] && echo "every page printed on A4 with no heading at its foot and the students by kind whole"
exit $((failures > 0))
