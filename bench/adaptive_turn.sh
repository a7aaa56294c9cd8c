#!/usr/bin/env bash
# Instructions per turn of --tutor --adaptive against --tutor, both recording
# into a new file record, and --tutor without a record: callgrind's count of
# a piped session of TURNS turns less that of a one-turn session, over
# TURNS - 1. Every entry is 1; the seed is fixed, so the count is the same
# on every run of the same binary.
# Usage: bench/adaptive_turn.sh [build-dir [TURNS]]   (default: build, 2000)
set -eu
cd "$(dirname "$0")/.."
quorvel=${1:-build}/quorvel
turns=${2:-2000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{ yes 1 | head -n $((turns - 1)); echo 0; } > "$work/input"
echo 0 > "$work/one"

# The instructions of one run, on a record new to it where $1 is "record".
instructions() {
  local input=$1
  shift
  rm -f "$work/class.db"
  valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    "$quorvel" --seed 1 "$@" < "$input" 2>&1 >/dev/null |
    awk '/Collected :/ { print $4 }'
}
per_turn() {
  local many one
  many=$(instructions "$work/input" "$@")
  one=$(instructions "$work/one" "$@")
  echo $(( (many - one) / (turns - 1) ))
}
tutor=$(per_turn --tutor)
recorded=$(per_turn --tutor --record "$work/class.db" --student ada)
adaptive=$(per_turn --tutor --adaptive --record "$work/class.db" --student ada)
echo "instructions per turn, $turns turns:"
echo "  --tutor:                      $tutor"
echo "  --tutor --record:             $recorded"
echo "  --tutor --adaptive --record:  $adaptive ($(awk -v a="$adaptive" -v r="$recorded" 'BEGIN { printf "%.2f", a / r }') times --tutor --record, $(awk -v a="$adaptive" -v r="$recorded" -v t="$tutor" 'BEGIN { printf "%.2f", (a - r + t) / t }') times --tutor with the recording left out)"
