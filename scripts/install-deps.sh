#!/usr/bin/env bash
# Installs the Debian packages the project needs:
#   scripts/install-deps.sh          what building and running the programs need
#   scripts/install-deps.sh --test   that, and what the tests, the sanitizer and memcheck runs, the
#                                    fuzzing, the benchmarks and the package checks need
# Does nothing (and needs no network) when they are all there already.
set -euo pipefail

case "${1:-}" in
  "") test=0 ;;
  --test) test=1 ;;
  *) echo "usage: scripts/install-deps.sh [--test]" >&2; exit 2 ;;
esac

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev  # the programs, their views and the icon files
  xvfb xauth                                              # running the programs without a screen
  dpkg-dev file                                           # building the Debian package (dpkg-shlibdeps)
  libgif-dev nlohmann-json3-dev                           # lumbra-cli's animations and JSON
  pybind11-dev python3-dev                                # the Python module of the package
  fonts-urw-base35 fonts-dejavu-core fonts-liberation     # substitutes for the window's two fonts
)
if [ "$test" = 1 ]; then
  packages+=(
    libgtest-dev libgmock-dev libbenchmark-dev     # tests and benchmarks
    clang-14 libclang-rt-14-dev                    # fuzzing (libFuzzer) and sanitizer runtimes
    valgrind
    xdotool libxcb1-dev                            # driving the programs; the window probe
    locales                                        # a comma-separator locale for the conversion tests
    poppler-utils                                  # rendering lumbra-cli's PDF figures
    imagemagick                                    # decoding its GIF animations, apart from giflib
    lintian desktop-file-utils appstream bash-completion  # checking the package and what it installs
    python3-numpy                                  # the Python module's arrays
    python3-scipy                                  # the numpy Newton that scripts/compare-newton.sh times
    python3-pytest python3-matplotlib              # its tests and its example's figure
    python3-venv python3-pip python3-setuptools python3-wheel  # installing it with pip from the sources
    emscripten chromium nodejs                     # the page: the core in WebAssembly, the browser its tests drive
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO=sudo
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The page's tests install playwright-core with npm from web/package-lock.json (npm ci), whose
# pinned version runs on bookworm's Node 18. Node's own packaging (nodesource) brings npm with it
# and conflicts with Debian's npm; Debian's nodejs does not, so npm comes separately there.
if [ "$test" = 1 ] && ! command -v npm >/dev/null; then
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends npm
fi

# The tests read numbers under a locale whose decimal separator is the comma.
if [ "$test" = 1 ] && ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi
