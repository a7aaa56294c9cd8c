#!/usr/bin/env bash
# Measures the quiz on a piped session: turns per second, write calls per
# turn, instructions per turn (default, --strict and --tutor), the cost of
# recording a turn, and the start-up cost.
# Usage: bench/run.sh [build-dir]   (default: build-bench, from --preset bench)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-bench}
quorvel=$build/quorvel
minimal=$build/minimal_banner
turns=200000
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every entry is 1, the last is 0: `turns` turns in all.
{ yes 1 | head -n $((turns - 1)); echo 0; } > "$work/input"
echo 0 > "$work/one"

# Best of five wall-clock runs.
best=
for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  "$quorvel" < "$work/input" > /dev/null
  elapsed=$(( $(date +%s%N) - start ))
  if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
done
echo "turns per second:        $(( turns * 1000000000 / best ))"

# Write calls per turn of a session on standard input $1, options after it.
writes_per_turn() {
  local input=$1
  shift
  strace -f -c -e trace=write -o "$work/strace" "$quorvel" "$@" < "$input" > /dev/null
  awk -v t="$turns" '$NF == "write" { printf "%.5f (%d for %d turns)", $4 / t, $4, t }' "$work/strace"
}
echo "write calls per turn:    $(writes_per_turn "$work/input")"

# callgrind counts instructions, the same from run to run for the same
# session: the quiz gets a fixed seed, so that every run plays the same turns.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    awk '/Collected :/ { print $4 }'
}
seed=(--seed 1)
many=$(instructions "$quorvel" "${seed[@]}" < "$work/input")
one=$(instructions "$quorvel" "${seed[@]}" < "$work/one")
per_turn=$(( (many - one) / (turns - 1) ))
echo "instructions per turn:   $per_turn"
strict_many=$(instructions "$quorvel" "${seed[@]}" --strict < "$work/input")
strict_one=$(instructions "$quorvel" "${seed[@]}" --strict < "$work/one")
strict_per_turn=$(( (strict_many - strict_one) / (turns - 1) ))
echo "  with --strict:         $strict_per_turn ($(awk -v s="$strict_per_turn" -v d="$per_turn" 'BEGIN { printf "%.2f", s / d }') times the default)"
# --tutor reads lines, so the same input serves: a line "1" answers every
# question, "0" stops. Each turn adds the prompt, the explanation and the
# settledness test the explanation makes.
tutor_many=$(instructions "$quorvel" "${seed[@]}" --tutor < "$work/input")
tutor_one=$(instructions "$quorvel" "${seed[@]}" --tutor < "$work/one")
tutor_per_turn=$(( (tutor_many - tutor_one) / (turns - 1) ))
echo "  with --tutor:          $tutor_per_turn ($(awk -v s="$tutor_per_turn" -v d="$strict_per_turn" 'BEGIN { printf "%.2f", s / d }') times a --strict turn)"
echo "  --tutor write calls:   $(writes_per_turn "$work/input" --tutor)"
# A bank from a file, played strict: the same turn on any bank, with its
# own kinds and questions (the bonding bank's are twice the built-in's).
bank_many=$(instructions "$quorvel" "${seed[@]}" --bank bonding < "$work/input")
bank_one=$(instructions "$quorvel" "${seed[@]}" --bank bonding < "$work/one")
bank_per_turn=$(( (bank_many - bank_one) / (turns - 1) ))
echo "  with --bank bonding:   $bank_per_turn ($(awk -v s="$bank_per_turn" -v d="$strict_per_turn" 'BEGIN { printf "%.2f", s / d }') times a --strict turn)"
# Reading and proving the bank before the banner, over a plain start-up.
bank_startup=$(( bank_one - bank_per_turn - (one - per_turn) ))
best=
for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  "$quorvel" --bank bonding < "$work/one" > /dev/null
  elapsed=$(( $(date +%s%N) - start ))
  if [ -z "$best" ] || [ "$elapsed" -lt "$best" ]; then best=$elapsed; fi
done
echo "  loading and proving bonding: $bank_startup instructions; the whole run $(awk -v n="$best" 'BEGIN { printf "%.1f ms", n / 1e6 }') wall-clock (best of five)"
startup=$(( one - per_turn ))
base=$(instructions "$minimal" < /dev/null)
echo "start-up instructions:   $startup (minimal banner program: $base, $(awk -v s="$startup" -v b="$base" 'BEGIN { printf "%+.1f%%", 100 * (s - b) / b }'))"
echo "  shared libraries:      $(ldd "$quorvel" | awk '$1 !~ /^linux-vdso/ { sub(/\.so.*/, "", $1); sub(/.*\//, "", $1); print $1 }' | sort | tr '\n' ' ')"

# Recording: one commit per answered turn, with its fsync
# (synchronous=FULL), on a record in the temporary folder.
recorded=2000
{ yes 1 | head -n $((recorded - 1)); echo 0; } > "$work/recorded"
rm -f "$work/timed.db"
start=$(date +%s%N)
"$quorvel" "${seed[@]}" --record "$work/timed.db" < "$work/recorded" > /dev/null
with=$(( $(date +%s%N) - start ))
start=$(date +%s%N)
"$quorvel" "${seed[@]}" < "$work/recorded" > /dev/null
without=$(( $(date +%s%N) - start ))
rm -f "$work/timed.db"
record_many=$(instructions "$quorvel" "${seed[@]}" --record "$work/r.db" < "$work/recorded")
rm -f "$work/r.db"
record_one=$(instructions "$quorvel" "${seed[@]}" --record "$work/r.db" < "$work/one")
plain_many=$(instructions "$quorvel" "${seed[@]}" < "$work/recorded")
record_per_turn=$(( (record_many - record_one - plain_many + one) / (recorded - 1) ))
echo "recording, per turn:     $(awk -v w="$with" -v o="$without" -v t="$recorded" 'BEGIN { printf "%.3f ms more wall-clock time", (w - o) / t / 1e6 }'), $record_per_turn instructions more"

# The same on a PostgreSQL server, and the report on a million of its
# attempts: the server's own script, on a throwaway cluster.
bash bench/postgresql_bench.sh "$build"
