#!/usr/bin/env bash
# Measures lumbra-cli against its three yardsticks, side by side in one run:
#   1. the 20000 x 100 grid at sigma 2 (errors and csv output) against the straightforward
#      implementation (tools/straightforward): goal, at most 0.4 of its CPU time (user + system,
#      hyperfine's means; the wall clock beside it);
#   2. the window's job with the chart (--png) against tools/reference_plot.py, the same scheme,
#      report and chart in Python with matplotlib: goal, at most a tenth of its time;
#   3. the window's job (compute sigma 2, print the report) in instructions beyond
#      `lumbra-cli --version`, under callgrind: a figure to watch, no goal (about 240,000, most of it
#      the shared C++ library's relocation, which one runtime per process brings);
#   4. the libraries the report-only run loads: goal, no Qt library;
#   5. the largest resident memory of a seven-grid study (10 x 10 up to 640 x 40,960, mean-power,
#      eps 1e-9): goal, at most 200 MB; and of --format errors on a 1,000 x 100,000 grid: goal, at
#      most 100 MB;
#   6. the default study (up to 80 x 640) beside its finest grid alone: goal, under 1.2 times.
# Builds a Release tree with the benchmarks in build-measure/ (or $LUMBRA_MEASURE_BUILD).
# Installs what it needs beyond scripts/install-deps.sh: hyperfine and python3-matplotlib.
# LUMBRA_MEASURE_RUNS sets the number of timed runs of the fine grid (default 5).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
missing=()
for p in hyperfine python3-matplotlib valgrind; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
root=$(pwd)
build=${LUMBRA_MEASURE_BUILD:-$root/build-measure}
runs=${LUMBRA_MEASURE_RUNS:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target lumbra-cli straightforward bench_cli
cli=$build/cli/lumbra-cli
plain=$build/tools/straightforward
fine=(--sigma 2 --space-steps 20000 --time-steps 100)

echo "== the fine grid completes, and both programs agree bit for bit"
"$cli" "${fine[@]}" --format csv | md5sum | tee "$work/ours.md5"
"$plain" "${fine[@]}" --format csv | md5sum | tee "$work/plain.md5"
cmp -s "$work/ours.md5" "$work/plain.md5" && echo "same csv" || { echo "THE CSV TEXTS DIFFER"; exit 1; }

echo "== 1. 20000 x 100 grid, sigma 2"
for format in errors csv; do
  hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/fine-$format.json" \
    -n "lumbra-cli $format" "$cli ${fine[*]} --format $format" \
    -n "straightforward $format" "$plain ${fine[*]} --format $format"
done

echo "== 2. the window's job with the chart, against Python and matplotlib"
hyperfine -N --warmup 2 --runs $((runs * 2)) --export-json "$work/png.json" \
  -n "lumbra-cli --png" "env -u DISPLAY -u WAYLAND_DISPLAY $cli --sigma 2 --png $work/cli.png" \
  -n "reference_plot.py" "/usr/bin/python3 $root/tools/reference_plot.py --sigma 2 --png $work/py.png"

echo "== 3. instructions of the window's job beyond --version (callgrind)"
count() {
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" "$@" >/dev/null 2>"$work/callgrind.err"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/callgrind.err"
}
version=$(count "$cli" --version)
job=$(count "$cli" --sigma 2)

echo "== 4. libraries loaded by the report-only run"
LD_DEBUG=libs "$cli" --sigma 2 2>"$work/libs.txt" >/dev/null
sed -n 's/.*calling init: //p' "$work/libs.txt" | tee "$work/inits.txt"
qt=$(grep -c 'libQt' "$work/inits.txt" || true)

echo "== 5. largest resident memory of the big text runs"
peak() {
  /usr/bin/time -f '%M' -o "$work/time.txt" "$@" >/dev/null
  cat "$work/time.txt"
}
study=(--sigma 2 --conductivity mean-power --eps 1e-9 --format study)
study7=$(peak "$cli" "${study[@]}" --refinements 7)
errors=$(peak "$cli" --sigma 2 --format errors --space-steps 1000 --time-steps 100000)

echo "== 6. the default study beside its finest grid alone"
"$build/bench/bench_cli" --benchmark_filter=BM_DefaultStudy --benchmark_repetitions=5 \
  --benchmark_report_aggregates_only=true --benchmark_format=json >"$work/study.json"

/usr/bin/python3 - "$work" "$version" "$job" "$qt" "$study7" "$errors" <<'PY'
import json, sys
work, version, job, qt = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
study7, errors = int(sys.argv[5]), int(sys.argv[6])
def means(name):
    results = json.load(open(f"{work}/{name}.json"))["results"]
    return [r["mean"] for r in results]
def cpu(name):
    results = json.load(open(f"{work}/{name}.json"))["results"]
    return [r["user"] + r["system"] for r in results]
print()
print("== summary")
for fmt in ("errors", "csv"):
    ours, plain = cpu("fine-" + fmt)
    ours_wall, plain_wall = means("fine-" + fmt)
    print(f"20000x100 {fmt:6}: lumbra-cli {ours:.3f} s CPU ({ours_wall:.3f} s wall), straightforward "
          f"{plain:.3f} s CPU ({plain_wall:.3f} s wall), ratio {ours / plain:.2f} (goal <= 0.40)")
png, py = means("png")
print(f"--png job      : lumbra-cli {png * 1000:.1f} ms, Python {py * 1000:.1f} ms, "
      f"ratio {png / py:.3f} (goal <= 0.10)")
print(f"window's job   : {job:,} instructions, --version {version:,}, "
      f"beyond --version {job - version:,}")
print(f"report only    : {qt} Qt libraries loaded (goal 0)")
print(f"7-grid study   : {study7 / 1024:.1f} MB resident at most (goal <= 200 MB)")
print(f"errors 1000x1e5: {errors / 1024:.1f} MB resident at most (goal <= 100 MB)")
medians = {b["run_name"]: b["real_time"] for b in json.load(open(f"{work}/study.json"))["benchmarks"]
           if b.get("aggregate_name") == "median"}
whole, finest = medians["BM_DefaultStudy/0"], medians["BM_DefaultStudy/1"]
print(f"default study  : {whole:.2f} ms, finest grid alone {finest:.2f} ms, "
      f"ratio {whole / finest:.2f} (goal < 1.20)")
PY
