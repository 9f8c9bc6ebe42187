#!/usr/bin/env bash
# Builds the Debian packages, lumbra_VERSION_ARCH.deb and python3-lumbra_VERSION_ARCH.deb, with the compiler and linker flags of a
# Debian build (dpkg-buildflags with every hardening feature: fortified functions, stack
# protector, read-only relocations bound at start-up, position-independent programs). The one
# route to the package: the README's install and scripts/check-package.sh both take it.
#
#   scripts/build-package.sh [-DVARIABLE=value...]
#
# builds in build-package (LUMBRA_PACKAGE_BUILD_DIR overrides); the arguments go to the configure,
# so that the placeholders (LUMBRA_APP_ID_PREFIX, LUMBRA_MAINTAINER_EMAIL, ...) can be replaced.
#
# Prints the paths of the packages, one a line, and nothing else on stdout.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${LUMBRA_PACKAGE_BUILD_DIR:-build-package}

for tool in cmake cpack dpkg-buildflags dpkg-shlibdeps; do
  command -v "$tool" >/dev/null ||
    { echo "build-package: $tool is missing (scripts/install-deps.sh)" >&2; exit 1; }
done

# CMake reads no CPPFLAGS: the preprocessor's flags (_FORTIFY_SOURCE) go with the compiler's. They
# are passed as cache values, not through the environment, which only a first configure reads.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
cmake --preset package -B "$build" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
      -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags" "$@" >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)" >&2
rm -f "$build"/lumbra_*.deb "$build"/python3-lumbra_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
for name in lumbra python3-lumbra; do
  deb="$build/${name}_${version}_$(dpkg --print-architecture).deb"
  [ -f "$deb" ] || { echo "build-package: $deb was not made" >&2; exit 1; }
  echo "$deb"
done
