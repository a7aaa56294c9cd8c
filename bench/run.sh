#!/usr/bin/env bash
# Measures the quiz on a piped session: turns per second, write calls per
# turn, instructions per turn (default and --strict) and the start-up cost.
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

strace -f -c -e trace=write -o "$work/strace" "$quorvel" < "$work/input" > /dev/null
writes=$(awk '$NF == "write" { print $4 }' "$work/strace")
echo "write calls per turn:    $(awk -v w="$writes" -v t="$turns" 'BEGIN { printf "%.5f (%d for %d turns)", w / t, w, t }')"

# callgrind counts instructions, the same from run to run.
instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    awk '/Collected :/ { print $4 }'
}
many=$(instructions "$quorvel" < "$work/input")
one=$(instructions "$quorvel" < "$work/one")
per_turn=$(( (many - one) / (turns - 1) ))
echo "instructions per turn:   $per_turn"
strict_many=$(instructions "$quorvel" --strict < "$work/input")
strict_one=$(instructions "$quorvel" --strict < "$work/one")
strict_per_turn=$(( (strict_many - strict_one) / (turns - 1) ))
echo "  with --strict:         $strict_per_turn ($(awk -v s="$strict_per_turn" -v d="$per_turn" 'BEGIN { printf "%.2f", s / d }') times the default)"
startup=$(( one - per_turn ))
base=$(instructions "$minimal" < /dev/null)
echo "start-up instructions:   $startup (minimal banner program: $base, $(awk -v s="$startup" -v b="$base" 'BEGIN { printf "%+.1f%%", 100 * (s - b) / b }'))"
