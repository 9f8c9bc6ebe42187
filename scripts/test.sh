#!/usr/bin/env bash
# Builds everything and passes the whole test suite:
#   1. the Debian packages building and testing need (scripts/install-deps.sh --test),
#   2. the normal build and every test,
#   3. the Debian package, unpacked and checked (scripts/check-package.sh),
#   4. the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer,
#   5. the programs and some window tests under Valgrind's memcheck (scripts/memcheck.sh),
#   6. a short, bounded run of each fuzz target.
# Set LUMBRA_QUICK=1 to stop after step 2.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

scripts/install-deps.sh --test

export QT_QPA_PLATFORM=offscreen

echo "== build and test"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMBRA_BUILD_TESTS=ON -DLUMBRA_BUILD_GUI=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

[ "${LUMBRA_QUICK:-0}" = 1 ] && exit 0

echo "== the Debian package"; scripts/check-package.sh

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMBRA_BUILD_TESTS=ON -DLUMBRA_BUILD_GUI=ON \
      -DLUMBRA_SANITIZE=address,undefined >/dev/null
cmake --build build-sanitize -j "$jobs"
ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1" \
LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs"

echo "== memcheck"; scripts/memcheck.sh

if [ -x scripts/run-fuzz.sh ]; then
  echo "== fuzz"
  scripts/run-fuzz.sh
fi
