#!/usr/bin/env bash
# Builds the programs and starts one of them: scripts/run.sh [Lumbra|Dotrell] (default Lumbra).
# Without a display (no DISPLAY or WAYLAND_DISPLAY), the program runs under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-Lumbra}
case "$program" in Lumbra|Dotrell) ;; *) echo "usage: scripts/run.sh [Lumbra|Dotrell]" >&2; exit 2;; esac

scripts/install-deps.sh
# Running needs no test libraries: the tests stay out of this configuration.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMBRA_BUILD_GUI=ON -DLUMBRA_BUILD_TESTS=OFF >/dev/null
cmake --build build --target "$program"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1024x768x24" "build/app/$program"
fi
exec "build/app/$program"
