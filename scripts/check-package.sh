#!/usr/bin/env bash
# Builds the Debian package as the README does (scripts/build-package.sh) and proves it works,
# unpacked into a temporary root:
#   1. the package's file list, owners, permissions, stripped programs and compressed documents,
#   2. the unpacked lumbra-cli runs (the report, and the chart through its installed module),
#   3. the unpacked Lumbra maps its window on a virtual display, under the class its entry names,
#   4. the bash completion answers,
#   5. desktop-file-validate, appstreamcli validate --no-net and lintian find nothing to report,
#      and lintian --pedantic no missing hardening feature.
#   6. the Python module of python3-lumbra imports from its unpacked folder, outside the source
#      tree, in Debian's python3, and computes what lumbra-cli does.
#
#   scripts/check-package.sh     (builds in build-package; LUMBRA_PACKAGE_BUILD_DIR overrides)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${LUMBRA_PACKAGE_BUILD_DIR:-build-package}
title='Задача№4'  # the main window's caption

for tool in /usr/bin/python3 cpack dpkg-deb dpkg-shlibdeps file xvfb-run xdotool desktop-file-validate appstreamcli lintian; do
  command -v "$tool" >/dev/null ||
    { echo "check-package: $tool is missing (scripts/install-deps.sh --test)" >&2; exit 1; }
done

mapfile -t debs < <(LUMBRA_PACKAGE_BUILD_DIR="$build" scripts/build-package.sh)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb="$build/lumbra_${version}_$(dpkg --print-architecture).deb"
pydeb="$build/python3-lumbra_${version}_$(dpkg --print-architecture).deb"
for d in "$deb" "$pydeb"; do
  printf '%s\n' "${debs[@]}" | grep -qx "$d" || { echo "check-package: $d was not made" >&2; exit 1; }
done

failed=0
fail() { echo "check-package: $*" >&2; failed=1; }

# ---- 1. What the package holds ---------------------------------------------------------------------
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
prefix=$(sed -n 's/^LUMBRA_APP_ID_PREFIX:STRING=//p' "$build/CMakeCache.txt")
expected=(
  usr/bin/Dotrell usr/bin/Lumbra usr/bin/lumbra-cli
  "usr/lib/$multiarch/lumbra/lumbra-cli-chart.so"
  "usr/share/applications/$prefix.Dotrell.desktop" "usr/share/applications/$prefix.Lumbra.desktop"
  usr/share/bash-completion/completions/lumbra-cli
  usr/share/doc/lumbra/changelog.gz usr/share/doc/lumbra/copyright
  usr/share/lintian/overrides/lumbra
  usr/share/man/man1/Dotrell.1.gz usr/share/man/man1/Lumbra.1.gz usr/share/man/man1/lumbra-cli.1.gz
  "usr/share/metainfo/$prefix.Dotrell.metainfo.xml" "usr/share/metainfo/$prefix.Lumbra.metainfo.xml"
)
for program in Lumbra Dotrell; do
  expected+=("usr/share/icons/hicolor/scalable/apps/$prefix.$program.svg")
  for size in 16 22 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/$prefix.$program.png")
  done
done
listing=$(dpkg-deb -c "$deb")
actual=$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$listing" | sort)
if ! diff <(printf '%s\n' "${expected[@]}" | sort) <(echo "$actual") >/dev/null; then
  fail "the package's files differ from the expected list (< expected, > packaged):"
  diff <(printf '%s\n' "${expected[@]}" | sort) <(echo "$actual") >&2 || true
fi
# The Python module's package: the package folder in Debian's path of Python modules, its docs.
extension=$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
pyexpected=(
  usr/lib/python3/dist-packages/lumbra/__init__.py usr/lib/python3/dist-packages/lumbra/__init__.pyi
  usr/lib/python3/dist-packages/lumbra/py.typed "usr/lib/python3/dist-packages/lumbra/_lumbra$extension"
  usr/share/doc/python3-lumbra/changelog.gz usr/share/doc/python3-lumbra/copyright
  usr/share/lintian/overrides/python3-lumbra
)
pylisting=$(dpkg-deb -c "$pydeb")
pyactual=$(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$pylisting" | sort)
if ! diff <(printf '%s\n' "${pyexpected[@]}" | sort) <(echo "$pyactual") >/dev/null; then
  fail "python3-lumbra's files differ from the expected list (< expected, > packaged):"
  diff <(printf '%s\n' "${pyexpected[@]}" | sort) <(echo "$pyactual") >&2 || true
fi
listing+=$'\n'$pylisting
# Owned by root; programs 0755, everything else (the module too, as Debian wants of libraries) 0644,
# folders 0755.
modes=$(awk '$2 != "root/root" { print "owner " $2 ": " $6 }
     $1 ~ /^d/ && $1 != "drwxr-xr-x" { print "folder mode " $1 ": " $6 }
     $1 ~ /^-/ && $6 ~ /usr\/bin\// && $1 != "-rwxr-xr-x" { print "program mode " $1 ": " $6 }
     $1 ~ /^-/ && $6 !~ /usr\/bin\// && $1 != "-rw-r--r--" { print "file mode " $1 ": " $6 }' <<<"$listing")
[ -z "$modes" ] || fail "wrong owners or modes: $modes"

root=$(mktemp -d "${TMPDIR:-/tmp}/lumbra-package.XXXXXX")
trap 'rm -rf "$root"' EXIT
dpkg -x "$deb" "$root"
dpkg -x "$pydeb" "$root"
for f in usr/bin/Lumbra usr/bin/Dotrell usr/bin/lumbra-cli "usr/lib/$multiarch/lumbra/lumbra-cli-chart.so" \
         "usr/lib/python3/dist-packages/lumbra/_lumbra$extension"; do
  file -L "$root/$f" | grep -q ', stripped' || fail "$f is not stripped"
done
for f in usr/share/man/man1/*.gz usr/share/doc/lumbra/changelog.gz usr/share/doc/python3-lumbra/changelog.gz; do
  for g in "$root"/$f; do gzip -t "$g" 2>/dev/null || fail "${g#"$root"/} is not gzip"; done
done

# ---- 2. The unpacked lumbra-cli ---------------------------------------------------------------------
cli="$root/usr/bin/lumbra-cli"
[ "$("$cli" --version)" = "lumbra-cli $version" ] || fail "lumbra-cli --version does not print $version"
report=$("$cli" --sigma 2) || fail "the unpacked lumbra-cli --sigma 2 failed"
[ "$(wc -l <<<"$report")" -gt 10 ] || fail "lumbra-cli --sigma 2 printed too little: $report"
# The chart module is found from the installed program, under the library folder.
QT_QPA_PLATFORM=offscreen "$cli" --sigma 2 --png "$root/chart.png" >/dev/null ||
  fail "the unpacked lumbra-cli could not draw the chart"
[ "$(head -c 8 "$root/chart.png" 2>/dev/null | od -An -tx1 | tr -d ' ')" = 89504e470d0a1a0a ] ||
  fail "the chart the unpacked lumbra-cli wrote is not a PNG"

# ---- 3. The unpacked Lumbra maps its window -----------------------------------------------------------
for program in Lumbra Dotrell; do
  [ "$("$root/usr/bin/$program" --version)" = "$program $version" ] || fail "$program --version does not print $version"
done
wm_class=$(sed -n 's/^StartupWMClass=//p' "$root/usr/share/applications/$prefix.Lumbra.desktop")
# Found by its process, so that the check does not depend on the caller's locale; the program runs
# in the caller's locale too, which on a fresh machine is none at all.
mapped=$(QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$root" xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  "$1" & pid=$!
  window=$(timeout 60 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -1)
  if [ -z "$window" ]; then
    echo none
  elif [ "$(xdotool getwindowname "$window")" != "$2" ]; then
    echo "other title: $(xdotool getwindowname "$window")"
  elif ! xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | grep -qx "$window"; then
    # The title under its name too: WM_NAME, which older tools read, as X converts it.
    echo "a garbled WM_NAME"
  elif ! xdotool search --onlyvisible --class "^$3\$" 2>/dev/null | grep -qx "$window"; then
    # The entry names the window class, so a task bar groups the window under the entry.
    echo "other class"
  else
    echo mapped
  fi
  kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null' _ "$root/usr/bin/Lumbra" "$title" "${wm_class:-none}") || true
case "$mapped" in
  mapped) ;;
  "other class") fail "the unpacked Lumbra's window is not of the class '$wm_class' that its entry names" ;;
  none) fail "the unpacked Lumbra did not map its window within 60 s" ;;
  *) fail "the unpacked Lumbra's window has $mapped, not the title '$title'" ;;
esac

# ---- 4. The bash completion ------------------------------------------------------------------------
if [ -f /usr/share/bash-completion/bash_completion ]; then
  # complete WORDS...: the completions bash offers for the last word.
  complete_words() {
    bash -c 'source /usr/share/bash-completion/bash_completion; source "$1"; shift
      COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
      _lumbra_cli lumbra-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
      printf "%s\n" "${COMPREPLY[@]}"' _ "$root/usr/share/bash-completion/completions/lumbra-cli" "$@"
  }
  [ "$(complete_words lumbra-cli --format study-)" = study-json ] || fail "completion of --format study-"
  [ "$(complete_words lumbra-cli --header)" = --header-comments ] || fail "completion of --header"
  [ "$(complete_words lumbra-cli --conductivity=me)" = mean-power ] || fail "completion of --conductivity=me"
  grep -qx -- --time-steps <<<"$(complete_words lumbra-cli --ti)" || fail "completion of --ti"
fi

# ---- 5. The validators -------------------------------------------------------------------------------
desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop-file-validate"
for entry in "$root"/usr/share/applications/*.desktop; do
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "${entry##*/}: no icon $icon"
  exec=$(sed -n 's/^Exec=//p' "$entry")
  [ -x "$root/usr/bin/$exec" ] || fail "${entry##*/}: no program $exec"
done
appstreamcli validate --no-net --no-color "$root"/usr/share/metainfo/*.xml || fail "appstreamcli validate"
# Errors and warnings fail; the pedantic and informational tags are shown, and of them a
# hardening-* tag fails too: every program and the module must carry Debian's hardening.
lint=$(lintian --pedantic --display-info --fail-on error,warning "$deb" "$pydeb") || fail "lintian"
[ -z "$lint" ] || echo "$lint"
# A tag is "X: package: tag ..."; an unused override that names a tag is not one.
if grep -qE '^[A-Z]: [^ ]+: hardening-' <<<"$lint"; then fail "lintian finds hardening missing"; fi
if grep -q 'unused-override' <<<"$lint"; then fail "lintian finds an override nothing needs"; fi

# ---- 6. The unpacked Python module -------------------------------------------------------------------
# Imported in Debian's python3 (the package's dependency) from a folder that is neither the source
# tree nor the build tree; its numbers are the unpacked lumbra-cli's.
csv=$("$cli" --sigma 2 --format errors) || fail "lumbra-cli --format errors failed"
module=$(cd "$root" && PYTHONPATH="$root/usr/lib/python3/dist-packages" PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -c '
import sys, lumbra
assert lumbra.__file__.startswith(sys.argv[1]), lumbra.__file__
r = lumbra.solve(2)
print(lumbra.__version__, repr(r.max_error[-1]))' "$root/usr/lib/python3/dist-packages" 2>&1) ||
  fail "the unpacked module does not import: $module"
[ "$module" = "$version $(tail -1 <<<"$csv" | cut -d, -f3)" ] ||
  fail "the unpacked module says '$module', lumbra-cli's last max_error is $(tail -1 <<<"$csv" | cut -d, -f3)"

if [ "$failed" != 0 ]; then
  echo "check-package: $deb FAILED" >&2
  exit 1
fi
echo "check-package: $deb: $(wc -l <<<"$actual") files, $pydeb: $(wc -l <<<"$pyactual") files, all checks passed"
