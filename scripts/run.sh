#!/usr/bin/env bash
# Builds the programs and starts one of them: scripts/run.sh [Lumbra|Dotrell] (default Lumbra).
# Without a display (no DISPLAY or WAYLAND_DISPLAY), the program runs under Xvfb, and the script
# says so on stderr, with how to stop it.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-Lumbra}
case "$program" in Lumbra|Dotrell) ;; *) echo "usage: scripts/run.sh [Lumbra|Dotrell]" >&2; exit 2;; esac

scripts/install-deps.sh
# Running needs no test libraries: the tests stay out of this configuration until scripts/test.sh
# turns them on again.
cmake --preset default -DLUMBRA_BUILD_TESTS=OFF >/dev/null
cmake --build build --target "$program"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # The virtual server, xvfb-run and the program share this script's process group; SIGINT, as
  # Ctrl+C sends it, lets xvfb-run stop its server and remove its files.
  group=$(cut -d ' ' -f 5 /proc/$$/stat)  # the process group; a minimal system has no ps
  echo "run: no display (DISPLAY and WAYLAND_DISPLAY are unset), so $program runs on a virtual X" \
       "server that nobody sees (xvfb-run). Stop it with Ctrl+C, or from another shell with:" \
       "kill -INT -- -$group" >&2
  exec xvfb-run -a -s "-screen 0 1024x768x24" "build/app/$program"
fi
exec "build/app/$program"
