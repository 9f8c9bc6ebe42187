#!/usr/bin/env bash
# Start-up cost of Lumbra against a bare Qt window of the same size: the time from starting the
# program to the map of its window and to its first paint, measured N times each, in turn, on one
# virtual X display (Xvfb, no window manager). Prints each program's medians and the ratios to the
# bare window. A third yardstick, the bare window with one captioned button, shows what text
# alone costs (reading the font configuration and loading one face, mostly at the first paint).
#
#   scripts/measure-startup.sh [N]        (default 30; build in build-bench, Release)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-30}
build=${LUMBRA_BENCH_BUILD_DIR:-build-bench}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMBRA_BUILD_BENCH=ON \
      -DLUMBRA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target Lumbra bare_window window_probe -j 2 >/dev/null

probe=$build/tests/app/window_probe
[ -x "$probe" ] || probe=$build/bench/startup/window_probe
lumbra=$build/app/Lumbra
bare=$build/bench/startup/bare_window

export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
out=$(mktemp)
trap 'rm -f "$out"' EXIT

# One display for every run; one unmeasured start of each first, so that both find the same
# warm caches (shared libraries, fonts).
xvfb-run -a -s "-screen 0 1024x768x24 -br" bash -c '
  probe=$1 lumbra=$2 bare=$3 runs=$4
  "$probe" "$bare" --caption >/dev/null 2>&1
  "$probe" "$lumbra" >/dev/null 2>&1
  for ((i = 0; i < runs; i++)); do
    printf "bare %s\n" "$("$probe" --painted "$bare" 2>/dev/null)"
    printf "caption %s\n" "$("$probe" --painted "$bare" --caption 2>/dev/null)"
    printf "lumbra %s\n" "$("$probe" --painted "$lumbra" 2>/dev/null)"
  done' _ "$probe" "$lumbra" "$bare" "$runs" >"$out"

# median NAME COLUMN: the median of one program's times (column 2: mapped, 3: painted).
median() { awk -v p="$1" -v c="$2" '$1 == p && NF == 3 { print $c }' "$out" | sort -g | awk '{ v[NR] = $1 } END {
  if (NR == 0) { print "nan"; exit } print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "runs each: $runs (in turn, Xvfb, no window manager); medians in ms from start"
printf "%-24s %10s %10s\n" "" "mapped" "painted"
for p in bare caption lumbra; do
  case $p in bare) label="bare Qt window";; caption) label="bare window + 1 caption";; lumbra) label="Lumbra";; esac
  printf "%-24s %10s %10s\n" "$label" "$(median $p 2)" "$(median $p 3)"
done
printf "%-24s %10s %10s\n" "Lumbra / bare" "$(ratio "$(median lumbra 2)" "$(median bare 2)")" \
  "$(ratio "$(median lumbra 3)" "$(median bare 3)")"
printf "%-24s %10s %10s\n" "Lumbra / 1 caption" "$(ratio "$(median lumbra 2)" "$(median caption 2)")" \
  "$(ratio "$(median lumbra 3)" "$(median caption 3)")"
echo "goal: Lumbra / bare at most 1.30"
