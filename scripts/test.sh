#!/usr/bin/env bash
# Builds everything and passes the whole test suite:
#   1. the Debian packages building and testing need (scripts/install-deps.sh --test),
#   2. the normal build and every test (the preset default, in build),
#   3. lumbra-cli and the tests that need no window, built without Qt (the preset no-gui), so that
#      the companion's path without a chart is exercised too,
#   4. the page: the core built by emscripten, checked under Node against step 2's lumbra-cli, and
#      the page driven in chromium (web/tests/run.sh),
#   5. the Debian package, unpacked and checked (scripts/check-package.sh),
#   6. the same tests built with AddressSanitizer and UndefinedBehaviorSanitizer,
#   7. the programs and some window tests under Valgrind's memcheck (scripts/memcheck.sh),
#   8. a short, bounded run of each fuzz target.
# Set LUMBRA_QUICK=1 to stop after step 2.
# Each build has a folder of its own: build, build-no-gui, build-web, build-package, build-sanitize, ...
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=$(nproc 2>/dev/null || echo 2)

scripts/install-deps.sh --test

export QT_QPA_PLATFORM=offscreen

echo "== build and test"
# The Python module and its tests are asked for by name: a configure without the tests (scripts/run.sh's)
# may have left the module off in build's cache, and this script has just installed what it needs.
cmake --preset default -DLUMBRA_BUILD_PYTHON=ON >/dev/null
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure -j "$jobs"

[ "${LUMBRA_QUICK:-0}" = 1 ] && exit 0

echo "== build and test without Qt"
cmake --preset no-gui >/dev/null
cmake --build build-no-gui -j "$jobs"
ctest --test-dir build-no-gui --output-on-failure -j "$jobs"

echo "== the page"; LUMBRA_CLI="$root/build/cli/lumbra-cli" web/tests/run.sh

echo "== the Debian package"; scripts/check-package.sh

echo "== build and test with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset sanitize >/dev/null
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
