#!/usr/bin/env bash
# The programs under Valgrind's memcheck: no invalid read or write, no definite leak of ours.
#
#   1. Lumbra and Dotrell themselves, on a virtual X display (Xvfb, the xcb platform), driven from
#      outside with the keyboard (xdotool) as a user would: start, type sigma and the second number,
#      compute, graph (Dotrell's list error box dismissed), exit. The offscreen platform cannot take
#      input from another process, so the real programs run on X.
#   2. In-process, on the offscreen platform: a few of the main window's tests, and the soak test of
#      both programs.
#   3. lumbra-cli --png, which draws the chart off screen, at sigmas from every regime: tiny (the
#      solution near 1e-72, or zero), ordinary, huge and negative, so that the axes' labels are
#      drawn for values of every size.
# One summary line per run; the logs stay in a temporary folder named at the end when a run fails.
#
#   scripts/memcheck.sh     (builds in build, RelWithDebInfo; LUMBRA_MEMCHECK_BUILD_DIR overrides)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=${LUMBRA_MEMCHECK_BUILD_DIR:-build}

vg=(valgrind --tool=memcheck --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=1
    --suppressions="$root/scripts/valgrind.supp" --num-callers=30 --show-error-list=yes
    # A forked child that is about to exec a helper (libdbus's autolaunch) is not the program.
    --child-silent-after-fork=yes)

# ---- Inside the X session: drive one program -----------------------------------------------------
# drive PROGRAM LOG: prints the program's exit status, or a reason for failing, on stdout.
drive() {
  local program=$1 log=$2 pid window box code
  "${vg[@]}" --log-file="$log" "$build/app/$program" >"$log.out" 2>&1 &
  pid=$!
  # Valgrind makes the start-up slow: wait for the mapped window generously. Found by its process
  # (Valgrind runs the program in its own), so that no locale is needed to match its title.
  window=$(timeout 300 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -1) || true
  if [ -z "$window" ]; then
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    echo "no window"; return
  fi
  # No window manager: give the window the input focus; Button1, the first tab stop, then has it.
  xdotool windowfocus --sync "$window"
  # Tab order: Button1, Edit1, BitBtn1 (only once enabled), Button2, Edit2. Sigma 2 into Edit1
  # and 1 into Edit2 (an empty Edit2 would fail the conversion), around to Button1: compute.
  xdotool key --delay 150 Tab 2 Tab Tab 1 Tab Return
  # A failed command shows a box captioned with the program's name.
  if timeout 5 xdotool search --sync --onlyvisible --name "^$program\$" >/dev/null 2>&1; then
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    echo "the compute command failed"; return
  fi
  # Edit1, then BitBtn1, which the compute enabled: graph.
  xdotool key --delay 150 Tab Tab Return
  if [ "$program" = Dotrell ]; then
    # Dotrell's graph stops at series 6 with the list error: its box, dismissed with Enter.
    box=$(timeout 120 xdotool search --sync --onlyvisible --name "^$program\$" 2>/dev/null | head -1) || true
    if [ -z "$box" ]; then
      kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
      echo "no list error box after the graph command"; return
    fi
    xdotool windowfocus --sync "$box"
    xdotool key Return
    for _ in $(seq 60); do
      xdotool search --onlyvisible --name "^$program\$" >/dev/null 2>&1 || break
      sleep 1
    done
    xdotool windowfocus --sync "$window"
  else
    sleep 3
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid" 2>/dev/null || true
      echo "the program ended at the graph command (the graph button was not enabled)"; return
    fi
    if xdotool search --onlyvisible --name "^$program\$" >/dev/null 2>&1; then
      kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
      echo "the graph command failed"; return
    fi
  fi
  # On to Button2: exit. The leak check at the end takes Valgrind a while.
  xdotool key --delay 150 Tab Return
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null || true
    echo "the exit button did not end the program"; return
  fi
  code=0
  wait "$pid" || code=$?
  echo "exit $code"
}

if [ "${1:-}" = --drive ]; then  # scripts/memcheck.sh --drive BUILD LOGDIR PROGRAM..., under X
  build=$2 logs=$3
  shift 3
  for program in "$@"; do
    start=$SECONDS
    result=$(drive "$program" "$logs/$program.log")
    echo "$program|$result|$((SECONDS - start))"
  done
  exit 0
fi

# ---- Outside: build, run, summarise ----------------------------------------------------------------
for tool in valgrind xvfb-run xdotool; do
  command -v "$tool" >/dev/null || { echo "memcheck: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

cmake --preset default -B "$build" >/dev/null
cmake --build "$build" -j 2 --target Lumbra Dotrell lumbra_app_tests lumbra_soak_test lumbra-cli >/dev/null

logs=$(mktemp -d "${TMPDIR:-/tmp}/memcheck.XXXXXX")
export XDG_RUNTIME_DIR=$logs/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
failed=0

# summary NAME LOG EXITSTATUS SECONDS [NOTE]: one line from Valgrind's log.
summary() {
  local name=$1 log=$2 status=$3 seconds=$4 note=${5:-} errors lost invalid verdict suppressed
  errors=$(sed -n 's/.*ERROR SUMMARY: \([0-9,]*\) errors.*/\1/p' "$log" 2>/dev/null | tail -1)
  lost=$(sed -n 's/.*definitely lost: \([0-9,]*\) bytes.*/\1/p' "$log" 2>/dev/null | tail -1)
  invalid=$(grep -c 'Invalid \(read\|write\|free\)' "$log" 2>/dev/null || true)
  # "used_suppression:  3 libxcb-request-padding /path:7 suppressed: 64 bytes in 1 blocks" -> libxcb-request-padding x3
  suppressed=$(sed -n 's/.*used_suppression: *\([0-9]*\) \([^ ]*\) .*/\2 x\1/p' "$log" 2>/dev/null | sort -u | paste -sd, - | sed 's/,/, /g')
  verdict=OK
  if [ "$status" != 0 ] || [ -z "$errors" ] || [ "$errors" != 0 ] || [ -n "$note" ]; then
    verdict=FAILED
    failed=1
  fi
  printf 'memcheck %-40s %s: %s errors, definitely lost %s bytes, %s invalid accesses, exit %s, %ss%s%s\n' \
         "$name" "$verdict" "${errors:-?}" "${lost:-0}" "$invalid" "$status" "$seconds" "${note:+ ($note)}" \
         "${suppressed:+; suppressed: $suppressed}"
}

# 1. The programs on X, driven by the keyboard.
driven=0
while IFS='|' read -r program result seconds; do
  driven=$((driven + 1))
  case "$result" in
    "exit "*) summary "$program (xcb, keyboard)" "$logs/$program.log" "${result#exit }" "$seconds" ;;
    *) summary "$program (xcb, keyboard)" "$logs/$program.log" 1 "$seconds" "$result" ;;
  esac
done < <(QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1024x768x24" "$0" --drive "$build" "$logs" Lumbra Dotrell)
if [ "$driven" != 2 ]; then
  echo "memcheck: the X session did not run both programs (xvfb-run failed?)"
  failed=1
fi

# 2. In-process tests on the offscreen platform.
# inprocess NAME BINARY FILTER
inprocess() {
  local name=$1 binary=$2 filter=$3 start=$SECONDS status=0 passed note=
  QT_QPA_PLATFORM=offscreen "${vg[@]}" --log-file="$logs/$name.log" "$binary" --gtest_filter="$filter" \
    >"$logs/$name.out" 2>&1 || status=$?
  passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$logs/$name.out")
  [ -n "$passed" ] && [ "$passed" -gt 0 ] || note="no test passed"
  grep -q '^\[  FAILED  \]' "$logs/$name.out" && note="a test failed"
  summary "$name (offscreen, ${passed:-0} tests)" "$logs/$name.log" "$status" "$((SECONDS - start))" "$note"
}
inprocess lumbra_app_tests "$build/tests/app/lumbra_app_tests" \
  'BothPrograms.*:GraphCommand.*:ComputeCommand.*:Keyboard.*:Edit1Filter.*:KeyPress.PastedTextIsNotFiltered'
inprocess lumbra_soak_test "$build/tests/soak/lumbra_soak_test" '*/Lumbra:*/Dotrell'

# 3. lumbra-cli's picture. The chart module is loaded with dlopen; its Qt start-up is the same
# as the programs', so the same suppressions apply.
for sigma in 0.03 1e-4 2 1e10 -4; do
  start=$SECONDS status=0
  "${vg[@]}" --log-file="$logs/cli$sigma.log" "$build/cli/lumbra-cli" --sigma "$sigma" --png "$logs/chart$sigma.png" \
    >/dev/null 2>"$logs/cli$sigma.err" || status=$?
  note=
  [ -s "$logs/chart$sigma.png" ] || note="no picture written"
  summary "lumbra-cli --sigma $sigma --png" "$logs/cli$sigma.log" "$status" "$((SECONDS - start))" "$note"
done

if [ "$failed" != 0 ]; then
  echo "memcheck: failed; Valgrind's logs are in $logs" >&2
  exit 1
fi
rm -rf "$logs"
