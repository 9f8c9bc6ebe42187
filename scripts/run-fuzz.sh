#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in their own build directory (build-fuzz) and runs each
# for a bounded time, starting from its seed corpus under fuzz/corpus/<target>/.
#   scripts/run-fuzz.sh [seconds per target, default 30] [target...]
# New inputs go to build-fuzz/corpus/<target>/, never into the repository's seeds; a failing
# input is written to build-fuzz/crash-* and the script fails.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
seconds=${1:-30}
shift || true
targets=("$@")
((${#targets[@]})) || targets=(fuzz_text_to_float fuzz_format_report_value)

cxx=$(command -v clang++-14 || command -v clang++ || true)
if [ -z "$cxx" ]; then
  echo "run-fuzz: clang++ not found (install clang-14)" >&2
  exit 1
fi

build=build-fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER="$cxx" \
      -DLUMBRA_BUILD_FUZZ=ON -DLUMBRA_BUILD_TESTS=OFF -DLUMBRA_BUILD_GUI=OFF \
      -DLUMBRA_SANITIZE=fuzzer-no-link,address,undefined >/dev/null
cmake --build "$build" -j 2 --target "${targets[@]}"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
for target in "${targets[@]}"; do
  echo "== $target: ${seconds}s"
  work="$build/corpus/$target"
  mkdir -p "$work"
  log="$build/$target.log"
  status=0
  "$build/fuzz/$target" -max_total_time="$seconds" -max_len=4096 -timeout=10 \
      -artifact_prefix="$build/" -print_final_stats=1 "$work" "$root/fuzz/corpus/$target" >"$log" 2>&1 ||
    status=$?
  if [ "$status" -ne 0 ]; then
    tail -n 60 "$log" >&2
    echo "run-fuzz: $target failed (exit $status); the input is in $build/, the log in $log" >&2
    exit "$status"
  fi
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|^INFO: seed corpus' "$log" || true
done
echo "run-fuzz: all targets ran clean"
