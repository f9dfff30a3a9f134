#!/usr/bin/env bash
# Runs every benchmark program and prints, for each BM_Thing, the median ratio of its time to that of its
# BM_Thing_Baseline. Usage: scripts/bench.sh [Google Benchmark flags, e.g. --benchmark_filter=Scheduler]
#
# A busy machine makes single runs swing widely, so each program runs KAVO_BENCH_ROUNDS times (programs
# in a new random order each round), each run with KAVO_BENCH_REPS repetitions whose benchmarks Google
# Benchmark interleaves at random. A ratio is taken within one repetition of one run, where both sides ran
# close together in time; the median over all of them is printed, with the lowest and highest.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${KAVO_BENCH_ROUNDS:-3}
reps=${KAVO_BENCH_REPS:-5}
# KAVO_BENCH_DIR names another Release build folder to take the programs from, as built.
dir=${KAVO_BENCH_DIR:-}
if [ -z "$dir" ]; then
  bash scripts/build.sh --release >/dev/null
  dir=build
fi
results=$dir/bench/results
rm -rf "$results"
mkdir -p "$results"

progs=()
for prog in "$dir"/bench/bench_*; do
  [ -x "$prog" ] && [ -f "$prog" ] && progs+=("$prog")
done

for round in $(seq 1 "$rounds"); do
  for prog in $(printf '%s\n' "${progs[@]}" | shuf); do
    out="$results/$(basename "$prog").$round.json"
    # A program whose benchmarks a --benchmark_filter leaves out writes no results; skip it.
    if ! "$prog" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
      --benchmark_out="$out" --benchmark_out_format=json "$@" >/dev/null 2>&1 || [ ! -s "$out" ]; then
      rm -f "$out"
    fi
  done
done

python3 - "$results" <<'PY'
import glob, json, os, statistics, sys

# (benchmark name) -> {(file, repetition): real time}
runs = {}
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.json"))):
    with open(path) as f:
        data = json.load(f)
    for b in data["benchmarks"]:
        if b.get("run_type", "iteration") != "iteration" or b.get("error_occurred"):
            continue
        runs.setdefault(b["run_name"], {})[(path, b.get("repetition_index", 0))] = b["real_time"]

for name in sorted(runs):
    base = name.split("/")[0]
    if base.endswith("_Baseline"):
        continue
    ref = runs.get(base + "_Baseline" + name[len(base):])
    if not ref:
        continue
    keys = sorted(set(runs[name]) & set(ref))
    if not keys:
        continue
    ratios = [runs[name][k] / ref[k] for k in keys]
    t = statistics.median(runs[name][k] for k in keys)
    r = statistics.median(ref[k] for k in keys)
    print(f"{name:44s} {t:12.1f}  baseline {r:12.1f}  ratio {statistics.median(ratios):6.2f}"
          f"  ({min(ratios):.2f}-{max(ratios):.2f}, n={len(ratios)})")
PY
