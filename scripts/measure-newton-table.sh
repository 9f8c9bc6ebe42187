#!/usr/bin/env bash
# Newton beside Picard on a table of cases where Picard settles: sigma 0.5, 2, 8 and 64, both
# conductivities, N 1000, 10000 and 100000, M 10 and 100, eps 1e-3 and 1e-9. For each row the CPU
# seconds (user + system, the median of LUMBRA_MEASURE_RUNS runs, default 1) of lumbra-cli
# --format errors by either solver, their ratio, and whether Newton settled where Picard did.
# Goal: Newton settles on every row and costs at most 1.5 times Picard. Rows whose Picard run
# takes under 0.05 s are listed but measured at the resolution of the clock. Runs by hand, for
# about an hour with N = 100000 (LUMBRA_TABLE_N="1000 10000" for a shorter table).
#   scripts/measure-newton-table.sh LUMBRA_CLI
set -euo pipefail
cli=${1:?usage: scripts/measure-newton-table.sh LUMBRA_CLI}
runs=${LUMBRA_MEASURE_RUNS:-1}
sizes=${LUMBRA_TABLE_N:-1000 10000 100000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpu() {
  if /usr/bin/time -f '%U %S' -o "$work/time.txt" "$@" >/dev/null 2>&1; then
    awk '{ printf "%.3f\n", $1 + $2 }' "$work/time.txt"
  else
    echo fail
  fi
}
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
printf '%-12s %5s %7s %4s %6s %8s %8s %6s\n' conductivity sigma N M eps picard newton ratio
for conductivity in sum-power mean-power; do
  for sigma in 0.5 2 8 64; do
    for n in $sizes; do
      for m in 10 100; do
        for eps in 1e-3 1e-9; do
          args=(--sigma "$sigma" --conductivity "$conductivity" --space-steps "$n" --time-steps "$m" --eps "$eps" --format errors)
          : >"$work/p"; : >"$work/n"
          for ((k = 0; k < runs; ++k)); do
            cpu "$cli" "${args[@]}" --solver picard >>"$work/p"
            cpu "$cli" "${args[@]}" --solver newton >>"$work/n"
          done
          p=$(median <"$work/p"); nt=$(median <"$work/n")
          ratio=$(awk -v a="$nt" -v b="$p" 'BEGIN { if (a == "fail" || b == "fail") print "-"; else if (b < 0.005) print "~"; else printf "%.2f", a / b }')
          flag=""
          [ "$p" != fail ] && [ "$nt" = fail ] && flag="  NEWTON FAILED"
          [ "$ratio" != "-" ] && [ "$ratio" != "~" ] && awk -v r="$ratio" -v p="$p" 'BEGIN { exit !(r > 1.5 && p >= 0.05) }' && flag="  over 1.5"
          printf '%-12s %5s %7s %4s %6s %8s %8s %6s%s\n' "$conductivity" "$sigma" "$n" "$m" "$eps" "$p" "$nt" "$ratio" "$flag"
        done
      done
    done
  done
done
