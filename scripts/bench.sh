#!/usr/bin/env bash
# Runs every benchmark program and prints the ratio of each BM_Thing to its BM_Thing_Baseline.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --release >/dev/null
mkdir -p build/bench/results
for prog in build/bench/bench_*; do
  [ -x "$prog" ] || continue
  name=$(basename "$prog")
  out="build/bench/results/$name.json"
  rm -f "$out"
  # A program whose benchmarks a --benchmark_filter leaves out writes no results; skip it.
  if ! "$prog" --benchmark_out="$out" --benchmark_out_format=json "$@" >/dev/null 2>&1 || [ ! -s "$out" ]; then
    continue
  fi
  python3 - "$out" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
times = {b["name"]: b["real_time"] for b in data["benchmarks"] if b.get("run_type", "iteration") == "iteration"}
for name, t in sorted(times.items()):
    base = name.split("/")[0]
    if base.endswith("_Baseline"):
        continue
    args = name[len(base):]
    ref = times.get(base + "_Baseline" + args)
    if ref:
        print(f"{name:60s} {t:12.1f}  baseline {ref:12.1f}  ratio {t / ref:6.2f}")
PY
done
