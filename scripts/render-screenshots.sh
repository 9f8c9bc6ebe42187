#!/usr/bin/env bash
# Renders both programs' main window after a compute command (sigma 2, second field 1) and a graph
# command into FOLDER/lumbra.png and FOLDER/dotrell.png, from the real window on the offscreen
# platform (Dotrell's graph command ends with its list error, which is printed, not shown).
#
#   scripts/render-screenshots.sh [FOLDER]      (default docs)
set -euo pipefail
cd "$(dirname "$0")/.."
folder=${1:-docs}
build=${LUMBRA_BUILD_DIR:-build}

cmake --preset default -B "$build" >/dev/null
cmake --build "$build" --target render_screenshots >/dev/null
mkdir -p "$folder"
QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 "$build/tools/render_screenshots" "$folder"
echo "wrote $folder/lumbra.png and $folder/dotrell.png"
