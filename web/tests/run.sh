#!/usr/bin/env bash
# The page's tests, after the native build (whose lumbra-cli is the oracle):
#   1. the module and the page built (scripts/web.sh --build), the test packages from the lock file
#   2. rtl's number conversions of the browser build against the native build's, conversion by conversion
#   3. the module under Node against lumbra-cli (web/tests/module.test.js)
#   4. the page in chromium (web/tests/page.test.js)
# LUMBRA_CLI names the native lumbra-cli (default build/cli/lumbra-cli).
set -euo pipefail
cd "$(dirname "$0")/../.."
export LUMBRA_CLI="${LUMBRA_CLI:-$PWD/build/cli/lumbra-cli}"
[ -x "$LUMBRA_CLI" ] || { echo "web/tests/run.sh: no lumbra-cli at $LUMBRA_CLI: build it first" >&2; exit 1; }
# Debian's emscripten and the tests find the system's Node modules here; playwright-core is ours.
export NODE_PATH=/usr/share/nodejs:$PWD/web/node_modules

scripts/web.sh --build
(cd web && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --prefer-offline --no-audit --no-fund --loglevel=error)

echo "-- rtl's number conversions of the browser build against the native build's"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O2 -I. web/tests/number_chars_table.cpp platform/rtl/number_chars.cpp -o "$tmp/native"
em++ -std=c++20 -O2 -sSINGLE_FILE -I. web/tests/number_chars_table.cpp platform/rtl/number_chars.cpp -o "$tmp/web.js"
"$tmp/native" > "$tmp/native.txt"
node "$tmp/web.js" > "$tmp/web.txt"
if ! cmp -s "$tmp/native.txt" "$tmp/web.txt"; then
  diff "$tmp/native.txt" "$tmp/web.txt" | head -20
  echo "the browser build converts differently" >&2
  exit 1
fi
echo "$(wc -l < "$tmp/native.txt") conversions agree"

echo "-- the module against lumbra-cli"
node --test web/tests/module.test.js
echo "-- the page in chromium"
node --test web/tests/page.test.js
