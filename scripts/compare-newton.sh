#!/usr/bin/env bash
# Times lumbra-cli --solver newton beside --solver picard and beside the numpy Newton of
# tools/newton_peer.py (the same discrete equations and stopping rule, --start nested: every layer
# started on the nested coarser grids), row by row, paired: the three programs in turn, each run
# LUMBRA_MEASURE_RUNS times (default 3), CPU seconds (user + system) of the whole process, medians.
# Needs /usr/bin/python3 with numpy and scipy (python3-numpy, python3-scipy). Runs by hand.
#   scripts/compare-newton.sh [LUMBRA_CLI]   (default: build-measure/cli/lumbra-cli, built if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
runs=${LUMBRA_MEASURE_RUNS:-3}
cli=${1:-}
if [ -z "$cli" ]; then
  build=${LUMBRA_MEASURE_BUILD:-$root/build-measure}
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMBRA_BUILD_TESTS=OFF >/dev/null
  cmake --build "$build" --target lumbra-cli >/dev/null
  cli=$build/cli/lumbra-cli
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# cpu COMMAND...: user + system seconds of one run (or "fail" where it exits non-zero).
cpu() {
  if /usr/bin/time -f '%U %S' -o "$work/time.txt" "$@" >/dev/null 2>"$work/err.txt"; then
    awk '{ printf "%.3f\n", $1 + $2 }' "$work/time.txt"
  else
    echo fail
  fi
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (v[int((NR + 1) / 2)] == "" ? "fail" : v[int((NR + 1) / 2)]) }'; }

rows=(
  "--sigma 2 --space-steps 10000 --time-steps 10"
  "--sigma 2 --conductivity mean-power --eps 1e-9 --space-steps 100000 --time-steps 10"
  "--sigma 2 --space-steps 1000000 --time-steps 10 nopicard"
  "--sigma 45 --conductivity mean-power --eps 1e-3 --space-steps 20000 --time-steps 10"
  "--sigma 50 --conductivity mean-power --eps 1e-3 --space-steps 100000 --time-steps 10"
  "--sigma 50 --conductivity mean-power --eps 1e-3 --space-steps 16384 --time-steps 10"
)
printf '%-86s %8s %8s %8s %10s %10s\n' case newton picard numpy numpy/new picard/new
# A row marked nopicard skips Picard, which does not settle there within the iteration bound (it
# stops after minutes).
for row in "${rows[@]}"; do
  picard=1
  [[ $row == *nopicard ]] && picard=0 && row=${row% nopicard}
  : >"$work/n" ; : >"$work/p"; : >"$work/y"
  for ((k = 0; k < runs; ++k)); do
    # shellcheck disable=SC2086
    cpu "$cli" $row --format errors --solver newton >>"$work/n"
    # shellcheck disable=SC2086
    if ((picard)); then cpu "$cli" $row --format errors --solver picard >>"$work/p"; else echo fail >>"$work/p"; fi
    # shellcheck disable=SC2086
    cpu /usr/bin/python3 tools/newton_peer.py $row --start nested >>"$work/y"
  done
  n=$(median <"$work/n"); p=$(median <"$work/p"); y=$(median <"$work/y")
  ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "fail" || b == "fail" || b == 0) print "-"; else printf "%.1f\n", a / b }'; }
  printf '%-86s %8s %8s %8s %10s %10s\n' "$row" "$n" "$p" "$y" "$(ratio "$y" "$n")" "$(ratio "$p" "$n")"
done
