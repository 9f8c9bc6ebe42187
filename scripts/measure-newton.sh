#!/usr/bin/env bash
# Measures --solver newton against its goals, beside --solver picard, in one run:
#   1. mean-power, sigma 2, eps 1e-9, 100,000 x 10, --format errors: goal, Newton at most 1/50 of
#      Picard's time (user + system CPU time, the mean of LUMBRA_MEASURE_RUNS runs; the wall
#      clock as well), and at most 8 iterations a layer from layer 2 on;
#   2. sum-power, default eps, 100,000 x 10 and 1,000,000 x 10 with Newton: goal, it completes, and
#      its largest resident memory grows with N alone (the ratio of the two beside 10);
#   3. both solvers at eps 1e-12 on grids up to 10,000 x 1,000, sigma 0.5, 1, 2 and 4, both
#      conductivities: goal, where both converge, every value of the csv within 1e-9 of the other's;
#      a grid that either solver cannot settle is listed as such;
#   4. the window's 10 x 10 grid and the default study (sigma 2): goal, Newton at most 1.5 times
#      Picard (Google Benchmark, BM_LayerSolver and BM_StudySolver of bench_compute, medians).
# Beside it: scripts/compare-newton.sh (Newton against the numpy Newton of tools/newton_peer.py,
# goal at N = 1,000,000 x 10: at most 1/8 of its CPU time) and scripts/measure-newton-table.sh
# (Newton at most 1.5 times Picard on every row of a table where Picard settles).
# Builds a Release tree with the benchmarks in build-measure/ (or $LUMBRA_MEASURE_BUILD). Runs by
# hand, for about ten minutes; never part of the test suite.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${LUMBRA_MEASURE_BUILD:-$root/build-measure}
runs=${LUMBRA_MEASURE_RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMBRA_BUILD_BENCH=ON -DLUMBRA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target lumbra-cli bench_compute
cli=$build/cli/lumbra-cli

# cpu_seconds COMMAND...: user + system seconds of one run, then its wall seconds, on one line.
cpu_seconds() {
  /usr/bin/time -f '%U %S %e' -o "$work/time.txt" "$@" >/dev/null
  awk '{ printf "%.3f %.3f\n", $1 + $2, $3 }' "$work/time.txt"
}

echo "== 1. mean-power, sigma 2, eps 1e-9, 100000 x 10"
goal1=(--sigma 2 --conductivity mean-power --eps 1e-9 --space-steps 100000 --time-steps 10)
for solver in picard newton; do
  : >"$work/$solver.times"
  for ((k = 0; k < runs; ++k)); do
    cpu_seconds "$cli" "${goal1[@]}" --format errors --solver "$solver" | tee -a "$work/$solver.times"
  done
done
"$cli" "${goal1[@]}" --format iterations --solver newton |
  awk -F, 'NR > 1 { n[$1]++ } END { for (l in n) if (l >= 2 && n[l] > most) most = n[l]; print most }' >"$work/most.txt"

echo "== 2. sum-power, default eps, Newton, 100000 x 10 and 1000000 x 10"
for n in 100000 1000000; do
  /usr/bin/time -f '%e %M' -o "$work/sum-$n.txt" "$cli" --sigma 2 --space-steps "$n" --time-steps 10 \
    --format errors --solver newton >/dev/null
  cat "$work/sum-$n.txt"
done

echo "== 3. agreement at eps 1e-12"
: >"$work/agreement.txt"
for conductivity in sum-power mean-power; do
  for sigma in 0.5 1 2 4; do
    for grid in "10 10" "100 100" "1000 100" "1000 1000" "10000 10" "10000 1000"; do
      set -- $grid
      args=(--sigma "$sigma" --conductivity "$conductivity" --eps 1e-12 --space-steps "$1" --time-steps "$2" --format csv)
      # Both csv texts are read in step from their pipes, so that no 600 MB file is written.
      /usr/bin/python3 - <("$cli" "${args[@]}" --solver picard 2>"$work/picard.err") \
        <("$cli" "${args[@]}" --solver newton 2>"$work/newton.err") <<'PY' >"$work/diff.txt"
import csv, sys
a, b = (csv.reader(open(p)) for p in sys.argv[1:3])
head_a, head_b = next(a, None), next(b, None)
if head_a is None or head_b is None:
    print("none")
    sys.exit()
u = head_a.index("u")
print(max(abs(float(x[u]) - float(y[u])) for x, y in zip(a, b)))
PY
      status="max |diff| $(cat "$work/diff.txt")"
      [ -s "$work/picard.err" ] && status="picard did not converge: $(head -1 "$work/picard.err")"
      [ -s "$work/newton.err" ] && status="newton did not converge: $(head -1 "$work/newton.err")"
      echo "$conductivity sigma $sigma $1 x $2: $status" | tee -a "$work/agreement.txt"
    done
  done
done

echo "== 4. the window's grid and the default study"
"$build/bench/bench_compute" --benchmark_filter='BM_LayerSolver/N:10/|BM_StudySolver' --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/bench.json"

/usr/bin/python3 - "$work" <<'PY'
import json, sys
work = sys.argv[1]
def mean(name, column):
    rows = [list(map(float, l.split())) for l in open(f"{work}/{name}.times")]
    return sum(r[column] for r in rows) / len(rows)
print()
print("== summary")
picard, newton = mean("picard", 0), mean("newton", 0)
print(f"1. 100000x10 mean-power: Picard {picard:.2f} s CPU ({mean('picard', 1):.2f} s wall), "
      f"Newton {newton:.3f} s CPU ({mean('newton', 1):.3f} s wall), ratio 1/{picard / newton:.0f} (goal <= 1/50)")
print(f"   most iterations of a layer from layer 2 on: {open(work + '/most.txt').read().strip()} (goal <= 8)")
small = open(f"{work}/sum-100000.txt").read().split()
large = open(f"{work}/sum-1000000.txt").read().split()
print(f"2. sum-power Newton: N=100000 {small[0]} s, {int(small[1]) / 1024:.1f} MB; "
      f"N=1000000 {large[0]} s, {int(large[1]) / 1024:.1f} MB (memory ratio {int(large[1]) / int(small[1]):.1f}, grid 10)")
lines = open(f"{work}/agreement.txt").read().splitlines()
diffs = [float(l.rsplit(" ", 1)[1]) for l in lines if "max |diff|" in l]
print(f"3. agreement: {len(diffs)} of {len(lines)} cases converged with both, largest |diff| "
      f"{max(diffs):.2e} (goal <= 1e-9)")
for l in lines:
    if "converge" in l:
        print("   " + l)
medians = {b["run_name"]: b["real_time"] for b in json.load(open(f"{work}/bench.json"))["benchmarks"]
           if b.get("aggregate_name") == "median"}
for label, p, n in (("window 10x10", "BM_LayerSolver/N:10/M:10/newton:0/sum_power:1",
                     "BM_LayerSolver/N:10/M:10/newton:1/sum_power:1"),
                    ("default study", "BM_StudySolver/newton:0", "BM_StudySolver/newton:1")):
    print(f"4. {label}: Picard {medians[p] * 1000:.1f} us, Newton {medians[n] * 1000:.1f} us, "
          f"ratio {medians[n] / medians[p]:.2f} (goal <= 1.5)")
PY
