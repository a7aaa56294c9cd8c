#!/usr/bin/env bash
# Measures the quiz on a piped session: turns per second, write calls per
# turn, instructions per turn (default, --strict and --tutor) and the
# start-up cost.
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
startup=$(( one - per_turn ))
base=$(instructions "$minimal" < /dev/null)
echo "start-up instructions:   $startup (minimal banner program: $base, $(awk -v s="$startup" -v b="$base" 'BEGIN { printf "%+.1f%%", 100 * (s - b) / b }'))"
