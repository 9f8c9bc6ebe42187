#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing the project need.
# Does nothing (and needs no network) when they are all there already.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev       # the programs and their views
  qt6-svg-dev                                     # lumbra-cli's SVG figures
  libgtest-dev libgmock-dev libbenchmark-dev      # tests and benchmarks
  poppler-utils                                   # the tests render lumbra-cli's PDF figures
  clang-14 libclang-rt-14-dev                     # fuzzing (libFuzzer) and sanitizer runtimes
  xvfb xauth xdotool                              # running and driving the programs without a screen
  libxcb1-dev libfontconfig-dev                   # the window probe; warming the font configuration
  fonts-urw-base35 fonts-dejavu-core fonts-liberation  # substitutes for the window's two fonts
  locales                                          # a comma-separator locale for the conversion tests
  valgrind
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests read numbers under a locale whose decimal separator is the comma.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf8$'; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi
