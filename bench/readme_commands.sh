#!/usr/bin/env bash
# Times the README's two commands as a newcomer runs them, each on a fresh
# clone of this tree's HEAD in a temporary folder: the first command less
# starting the quiz, and the second, cold, whose configure, build and ctest
# parts it gives apart (from when the workflow says each step begins). With CPUS, a taskset
# list such as 0,1, every process of both runs on those CPUs alone, as on a
# machine with that many cores. Nothing passes or fails on a time.
# Usage: bench/readme_commands.sh [CPUS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
pin=()
if [ $# -gt 0 ]; then
  pin=(taskset -c "$1")
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
git clone -q "$root" "$scratch/quorvel"
cd "$scratch/quorvel"
cpus=$("${pin[@]}" nproc)
echo "commit $(git rev-parse --short HEAD), $cpus of $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg) at the start"

now() { date +%s.%N; }
seconds() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", b - a }'; }

start=$(now)
"${pin[@]}" bash -c 'pkg/prerequisites quiz && cmake --workflow --preset quiz' > "$scratch/quiz.log" 2>&1 ||
  { tail -n 20 "$scratch/quiz.log"; exit 1; }
echo "the quiz command: $(seconds "$start" "$(now)") s"

# Each line of the test command's output with the time it came.
cd "$scratch"
git clone -q "$root" "$scratch/cold"
cd "$scratch/cold"
start=$(now)
"${pin[@]}" bash -c 'pkg/prerequisites test && cmake --workflow --preset test' 2>&1 |
  while IFS= read -r line; do printf '%s %s\n' "$(now)" "$line"; done > "$scratch/test.log"
status=${PIPESTATUS[0]}
end=$(now)
[ "$status" -eq 0 ] || { tail -n 40 "$scratch/test.log"; exit 1; }
step_at() { awk -v step="$1" '$0 ~ "Executing workflow step " step " " { print $1; exit }' "$scratch/test.log"; }
build_at=$(step_at 2)
test_at=$(step_at 3)
echo "the test command: $(seconds "$start" "$end") s: configure $(seconds "$start" "$build_at") s," \
  "build $(seconds "$build_at" "$test_at") s, ctest $(seconds "$test_at" "$end") s"
grep -o 'tests passed.*' "$scratch/test.log" || true
echo "load $(cut -d' ' -f1-3 /proc/loadavg) at the end"
