#!/usr/bin/env bash
# Builds the page (the core in WebAssembly by Debian's emscripten, and the static page in front of
# it) into build-web/site, and serves that folder on this machine only:
#   scripts/web.sh              build, then serve at http://127.0.0.1:8000/ until Ctrl+C
#   scripts/web.sh --build      build only
#   scripts/web.sh --port N     serve on port N
# build-web/site is the whole page: copy it to any static web host, or open its index.html from
# the file system; nothing is fetched from the network.
set -euo pipefail
cd "$(dirname "$0")/.."

serve=1
port=8000
while (($#)); do
  case "$1" in
    --build) serve=0 ;;
    --port) port="${2:?--port needs a number}"; shift ;;
    *) echo "usage: scripts/web.sh [--build] [--port N]" >&2; exit 2 ;;
  esac
  shift
done
[[ "$port" =~ ^[0-9]+$ ]] || { echo "scripts/web.sh: the port must be a number, not '$port'" >&2; exit 2; }

if ! command -v emcmake >/dev/null; then
  echo "scripts/web.sh: emscripten is missing: scripts/install-deps.sh --test installs it" >&2
  exit 1
fi
# Debian's emscripten runs its JavaScript tools with the system's Node modules.
export NODE_PATH=/usr/share/nodejs
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
emcmake cmake -S web -B build-web/cmake -G Ninja "${launcher[@]}" -DLUMBRA_WEB_SITE_DIR="$PWD/build-web/site" >/dev/null
cmake --build build-web/cmake
echo "The page is in build-web/site ($(du -sh build-web/site | cut -f1))."

((serve)) || exit 0
echo "Serving it at http://127.0.0.1:$port/ (Ctrl+C stops)"
exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
