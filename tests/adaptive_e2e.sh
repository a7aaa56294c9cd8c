#!/usr/bin/env bash
# Practice aimed at the student, end to end on a file record: --adaptive's
# and --target's and --kinds's complaints, word for word; an adaptive
# session recorded as such, replayed exactly from the same record and seed;
# --kinds keeping to its kinds; and --progress showing the student's own
# sessions and kinds and no one else's.
# Usage: adaptive_e2e.sh path/to/quorvel
set -u
quorvel=$(realpath "$1")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
hint="Try 'quorvel --help' for more information."

while IFS='|' read -r args complaint; do
  # shellcheck disable=SC2086
  out=$("$quorvel" $args 2>err.txt </dev/null)
  status=$?
  [ "$status" -eq 2 ] || fail "'$args': status $status"
  [ -z "$out" ] || fail "'$args': wrote to standard output"
  expected="quorvel: $complaint"
  case "$complaint" in invalid\ target*) ;; *) expected+=$'\n'"$hint" ;; esac
  [ "$(cat err.txt)" = "$expected" ] || fail "'$args': standard error was '$(cat err.txt)'"
done <<'CASES'
--adaptive --record c.db|option '--adaptive' needs a bank (--bank or --tutor) and '--record FILE'
--adaptive --tutor|option '--adaptive' needs a bank (--bank or --tutor) and '--record FILE'
--tutor --target 0.8|option '--target' needs '--adaptive'
--tutor --adaptive --record c.db --target 0.95|invalid target '0.95'; give a success rate from 0.5 to 0.9
--tutor --adaptive --record c.db --target x|invalid target 'x'; give a success rate from 0.5 to 0.9
--kinds Ionic|option '--kinds' needs a bank (--bank or --tutor)
--tutor --kinds Ionic,Plasma|unknown kind 'Plasma' for --kinds; the bank bonding has Ionic, Metallic, Covalent_Network, Covalent_Network_Silica, Covalent_Layers, Dispersion_Solid, Dispersion_Liquid, Dispersion_Gas, Dipole_Liquid, Dipole_Gas, HBond_Solid, HBond_Liquid, HBond_Gas
--tutor --kinds Ionic,Ionic|the kind 'Ionic' is named twice in --kinds
--progress|option '--progress' needs '--record FILE'
CASES
[ ! -e c.db ] || fail "a refused command made the record"

# A class record: Ben and Cy practise first, then Ada, adaptively.
answers() { for i in $(seq "$1"); do echo $(((i * 7) % 3 + 1)); done; echo 0; }
answers 40 | "$quorvel" --tutor --record class.db --student Ben --seed 1 >/dev/null 2>&1 || fail "Ben's session"
answers 40 | "$quorvel" --tutor --record class.db --student Cy --seed 2 >/dev/null 2>&1 || fail "Cy's session"
answers 30 | "$quorvel" --tutor --adaptive --record class.db --student Ada --seed 3 > first.txt 2>err.txt ||
  fail "Ada's first adaptive session: $(cat err.txt)"
[ "$(sqlite3 class.db "SELECT DISTINCT mode FROM sessions WHERE student = 'Ada'")" = adaptive ] ||
  fail "the adaptive session is not recorded as adaptive"
[ "$(sqlite3 class.db "SELECT count(*) FROM attempts WHERE student = 'Ada' AND settled = 0")" = 0 ] ||
  fail "an adaptive session asked an unsettled question"
# The same record and seed replay the session exactly; another target or
# another history does not.
cp class.db again.db
answers 30 | "$quorvel" --tutor --adaptive --record class.db --student Ada --seed 9 > second.txt 2>&1
answers 30 | "$quorvel" --tutor --adaptive --record again.db --student Ada --seed 9 > replay.txt 2>&1
cmp -s second.txt replay.txt || fail "the same record and seed did not replay the session"
answers 30 | "$quorvel" --tutor --adaptive --record again.db --student Ada --seed 9 --target 0.5 > low.txt 2>&1
! cmp -s replay.txt low.txt || fail "--target 0.5 asked what 0.75 asked"
# Without --adaptive, --kinds keeps the tutor's draw to its kinds.
answers 25 | "$quorvel" --tutor --kinds Ionic,Metallic --explain --seed 4 > kinds.txt 2>&1
[ "$(grep '^It was ' kinds.txt | sort -u)" = $'It was a metal such as copper.\nIt was an ionic compound such as sodium chloride.' ] ||
  fail "--kinds drew other kinds: $(grep '^It was ' kinds.txt | sort -u)"

# Ada's progress: her sessions alone, each kind's score, and the command
# that practises her two weakest.
TZ=UTC0 "$quorvel" --progress --record class.db --student Ada > progress.txt 2>err.txt ||
  fail "--progress: status $?: $(cat err.txt)"
head -n 1 progress.txt | grep -qx 'Progress of Ada: 2 sessions' || fail "--progress: heading '$(head -n 1 progress.txt)'"
[ "$(grep -c '  bonding     adaptive  ' progress.txt)" -eq 2 ] || fail "--progress: not Ada's two sessions: $(cat progress.txt)"
grep -q '^Kinds of substance: fair score of the last three sessions against those before$' progress.txt ||
  fail "--progress: no kinds"
# The command, on one line or two joined by a backslash, runs as it is.
command=$(sed -n '/^  quorvel --bank /,$p' progress.txt)
grep -Eq "^  quorvel --bank bonding --adaptive --record 'class.db'( \\\\$|\$)" <<<"$command" &&
  grep -Eq -- "--kinds [A-Za-z_]+,[A-Za-z_]+\$" <<<"$command" ||
  fail "--progress: no practice command in $(cat progress.txt)"
kinds=$(grep -Eo -- "--kinds [A-Za-z_]+,[A-Za-z_]+" <<<"$command")
echo 0 | eval "$(sed 's/^ *quorvel/"$quorvel"/' <<<"$command") --student Ada --turns 1" > practised.txt 2>&1 ||
  fail "the practice command did not run: $(cat practised.txt)"
awk '{ if (length($0) > 80) exit 1 }' progress.txt || fail "--progress: a line wider than 80 columns"
TZ=UTC0 "$quorvel" --progress --record class.db --student Eve > none.txt 2>&1
[ "$(cat none.txt)" = 'Progress of Eve: 0 sessions' ] || fail "--progress of no one: '$(cat none.txt)'"

[ "$failures" -eq 0 ] && echo "adaptive practice, --kinds and --progress behave as they say"
exit $((failures > 0))
