#!/usr/bin/env bash
# Times a clean build of everything scripts/test.sh builds. Usage: scripts/build_time.sh [build folder]
# The folder (default build-time/) is made afresh. Prints the wall time, the CPU time of all compilers and
# linkers (user + sys), the load average before and after (the machine may be shared: CPU seconds are the
# fairer figure), and the slowest steps from Ninja's log. KAVO_JOBS bounds the jobs (default 6).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-time}
jobs=${KAVO_JOBS:-6}
command -v ninja >/dev/null 2>&1 || { echo "build_time: needs ninja" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "build_time: needs /usr/bin/time (the time package)" >&2; exit 2; }

rm -rf "$dir"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
times=$(mktemp)
trap 'rm -f "$times"' EXIT
/usr/bin/time -f "%e %U %S" -o "$times" cmake --build "$dir" -j "$jobs" >"$dir/build.log"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)
read -r wall user sys <"$times"

awk -v w="$wall" -v u="$user" -v s="$sys" -v j="$jobs" 'BEGIN {
  printf "jobs %d: wall %.1f s, CPU %.1f s (user %.1f, sys %.1f), CPU / jobs %.1f s\n", j, w, u + s, u, s, (u + s) / j
}'
echo "load average before: $load_before, after: $load_after"
echo "slowest steps (seconds):"
# .ninja_log: start ms, end ms, mtime, output, hash.
awk -F'\t' 'NR > 1 { printf "%8.1f  %s\n", ($2 - $1) / 1000, $4 }' "$dir/.ninja_log" | sort -rn | head -15
