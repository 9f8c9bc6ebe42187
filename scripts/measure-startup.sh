#!/usr/bin/env bash
# Start-up cost of Lumbra against a bare Qt window of the same size: the time from starting the
# program to the map of its window and to its first paint, measured N times each, in turn, on one
# virtual X display (Xvfb, no window manager). Prints each program's medians and the ratios to the
# bare window. A third yardstick, the bare window with one captioned button, shows what text
# alone costs: before the map, the accessibility bridge that Qt starts at the first text set on a
# widget (a connection to the session bus, about 1.5 ms here); at the first paint, the font
# configuration and one face.
#
#   scripts/measure-startup.sh [N]        (default 30; build in build-bench, Release)
#
# Two ratios are given: the ratio of the medians, and the median of the ratios taken within each
# round (bare and Lumbra started one right after the other), which holds better when the machine's
# load changes during the run; the load average is printed with them.
# LUMBRA_COMPARE_TO=PATH adds another build of the program (an older one, say) to every round.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-30}
build=${LUMBRA_BENCH_BUILD_DIR:-build-bench}
other=${LUMBRA_COMPARE_TO:-}

cmake --preset bench -B "$build" >/dev/null
cmake --build "$build" --target Lumbra bare_window window_probe -j 2 >/dev/null

probe=$build/tools/window_probe
lumbra=$build/app/Lumbra
bare=$build/tools/bare_window
if [ -n "$other" ] && [ ! -x "$other" ]; then
  echo "measure-startup: LUMBRA_COMPARE_TO=$other is not a program" >&2
  exit 2
fi

export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# One display for every run; one unmeasured start of each first, so that all find the same
# warm caches (shared libraries, fonts). Each line: NAME ROUND MAPPED PAINTED.
xvfb-run -a -s "-screen 0 1024x768x24 -br" bash -c '
  probe=$1 lumbra=$2 bare=$3 runs=$4 other=$5
  "$probe" "$bare" --caption >/dev/null 2>&1
  "$probe" "$lumbra" >/dev/null 2>&1
  [ -z "$other" ] || "$probe" "$other" >/dev/null 2>&1
  for ((i = 0; i < runs; i++)); do
    printf "bare %d %s\n" "$i" "$("$probe" --painted "$bare" 2>/dev/null)"
    printf "caption %d %s\n" "$i" "$("$probe" --painted "$bare" --caption 2>/dev/null)"
    printf "lumbra %d %s\n" "$i" "$("$probe" --painted "$lumbra" 2>/dev/null)"
    [ -z "$other" ] || printf "other %d %s\n" "$i" "$("$probe" --painted "$other" 2>/dev/null)"
  done' _ "$probe" "$lumbra" "$bare" "$runs" "$other" >"$out"

# median: the median of the numbers on stdin, one a line.
median() { sort -g | awk '{ v[NR] = $1 } END {
  if (NR == 0) { print "nan"; exit } print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# times NAME COLUMN: one program's times (column 3: mapped, 4: painted).
times() { awk -v p="$1" -v c="$2" '$1 == p && NF == 4 { print $c }' "$out"; }
# round_ratios NAME BASE COLUMN: NAME's time over BASE's, round by round.
round_ratios() { awk -v p="$1" -v b="$2" -v c="$3" '$1 == p && NF == 4 { t[$2] = $c } $1 == b && NF == 4 { u[$2] = $c }
  END { for (r in t) if (r in u && u[r] > 0) print t[r] / u[r] }' "$out"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
fmt() { awk -v a="$1" 'BEGIN { printf "%.2f", a }'; }

names="bare caption lumbra"
[ -z "$other" ] || names="$names other"
echo "runs each: $runs (in turn, Xvfb, no window manager); medians in ms from start"
echo "processors: $(nproc); load average before: $load_before, after: $(cut -d' ' -f1-3 /proc/loadavg)"
[ -z "$other" ] || echo "LUMBRA_COMPARE_TO: $other"
printf "%-28s %10s %10s\n" "" "mapped" "painted"
for p in $names; do
  case $p in
    bare) label="bare Qt window";; caption) label="bare window + 1 caption";;
    lumbra) label="Lumbra";; other) label="LUMBRA_COMPARE_TO";;
  esac
  printf "%-28s %10s %10s\n" "$label" "$(times $p 3 | median)" "$(times $p 4 | median)"
done
for p in lumbra other; do
  case " $names " in *" $p "*) ;; *) continue;; esac
  label=$([ $p = lumbra ] && echo "Lumbra" || echo "LUMBRA_COMPARE_TO")
  printf "%-28s %10s %10s\n" "$label / bare" "$(ratio "$(times $p 3 | median)" "$(times bare 3 | median)")" \
    "$(ratio "$(times $p 4 | median)" "$(times bare 4 | median)")"
  printf "%-28s %10s %10s\n" "  median of round ratios" "$(fmt "$(round_ratios $p bare 3 | median)")" \
    "$(fmt "$(round_ratios $p bare 4 | median)")"
  printf "%-28s %10s %10s\n" "$label / 1 caption" "$(ratio "$(times $p 3 | median)" "$(times caption 3 | median)")" \
    "$(ratio "$(times $p 4 | median)" "$(times caption 4 | median)")"
done
echo "goal: Lumbra / bare at most 1.50 (mapped)"
