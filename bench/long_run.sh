#!/usr/bin/env bash
# Peak memory of a 1,000,000-turn piped session against a 10-turn one; the
# two should match, since nothing grows from turn to turn.
# Usage: bench/long_run.sh [build-dir]   (default: build-bench)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build-bench}
quorvel=$build/quorvel

peak_kib() {
  { yes 1 | head -n $(($1 - 1)); echo 0; } |
    /usr/bin/time -f '%M' "$quorvel" 2>&1 >/dev/null | tail -n 1
}
short=$(peak_kib 10)
long=$(peak_kib 1000000)
echo "peak memory, 10 turns:        $short KiB"
echo "peak memory, 1,000,000 turns: $long KiB"
awk -v s="$short" -v l="$long" 'BEGIN { printf "difference:                   %+.1f%%\n", 100 * (l - s) / s }'
