#!/usr/bin/env bash
# The README's two commands on the plainest machine they promise to work on: a minimal Debian
# bookworm (debootstrap's minbase variant), a clean clone of the committed HEAD, nothing installed
# by hand and no LANG, LANGUAGE or LC_* variable set.
#
#   1. debootstrap a minbase bookworm into a new folder, from the Debian mirror this machine's apt
#      uses (or LUMBRA_FRESH_MIRROR),
#   2. clone the repository into it (committed work only: what CI would get),
#   3. in a chroot with an empty locale: scripts/run.sh, until Lumbra's process has stayed up for
#      a few seconds under its virtual X server; then scripts/test.sh, the whole suite,
#   4. report each step and its time; the folder is removed unless LUMBRA_FRESH_KEEP=1.
#
# It takes the better part of an hour on two cores, so it is run by hand before a change to the
# build, the scripts or the package is called done, not by every CI run. Needs root.
#
#   scripts/fresh-check.sh            (LUMBRA_QUICK=1 passes on to scripts/test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

[ "$(id -u)" -eq 0 ] || { echo "fresh-check: needs root (debootstrap and chroot)" >&2; exit 1; }
if ! command -v debootstrap >/dev/null; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
fi

# The mirror this machine's apt already reaches, from the deb822 or the one-line sources.
mirror=${LUMBRA_FRESH_MIRROR:-}
if [ -z "$mirror" ]; then
  mirror=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
           awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i !~ /security/) { print $i; exit } }')
fi
if [ -z "$mirror" ]; then
  mirror=$(awk '$1 == "deb" && $0 !~ /security/ { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\//) { print $i; exit } }' \
           /etc/apt/sources.list 2>/dev/null || true)
fi
[ -n "$mirror" ] || { echo "fresh-check: no Debian mirror found; set LUMBRA_FRESH_MIRROR" >&2; exit 1; }

root=$(mktemp -d "${TMPDIR:-/tmp}/lumbra-fresh.XXXXXX")
mounted=()
cleanup() {
  local m
  for ((m = ${#mounted[@]} - 1; m >= 0; m--)); do umount -l "${mounted[m]}" 2>/dev/null || true; done
  if [ "${LUMBRA_FRESH_KEEP:-0}" = 1 ]; then echo "fresh-check: kept $root"; else rm -rf "$root"; fi
}
trap cleanup EXIT
step() { echo "fresh-check: $*"; }

start=$SECONDS
step "debootstrap --variant=minbase bookworm into $root"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.debootstrap.log" 2>&1 ||
  { tail -20 "$root.debootstrap.log" >&2; rm -f "$root.debootstrap.log"; exit 1; }
rm -f "$root.debootstrap.log"
step "  $((SECONDS - start)) s"

# What a container gives a program: /sys, /dev with pts, a name server; /proc comes with the
# chroot's own process namespace below, so that nothing in it sees or signals this machine's
# processes.
for m in sys dev dev/pts dev/shm; do
  mount --bind "/$m" "$root/$m"
  mounted+=("$root/$m")
done
cp /etc/resolv.conf "$root/etc/resolv.conf"

git clone -q --no-local "$repo" "$root/root/lumbra"
step "cloned $(git -C "$root/root/lumbra" log -1 --format='%h %s')"

# Where this machine reaches the npm registry through a proxy whose certificate authority it trusts
# by NODE_EXTRA_CA_CERTS, a machine on the same network trusts it too: the chroot gets the same
# file and variable (its network, not the project, needs it; nothing else is carried over).
network_ca=()
if [ -n "${NODE_EXTRA_CA_CERTS:-}" ] && [ -f "$NODE_EXTRA_CA_CERTS" ]; then
  cp "$NODE_EXTRA_CA_CERTS" "$root/etc/network-extra-ca.crt"
  network_ca=(NODE_EXTRA_CA_CERTS=/etc/network-extra-ca.crt)
fi

# In the chroot, in a process namespace of its own: no locale variable at all, as a fresh minimal
# image starts.
in_chroot() {
  unshare --pid --fork --mount-proc="$root/proc" chroot "$root" /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root TERM=dumb LUMBRA_QUICK="${LUMBRA_QUICK:-0}" "${network_ca[@]}" /bin/bash -c "$1"
}

status=0
start=$SECONDS
step "scripts/run.sh"
# run.sh ends in the program under Xvfb: it passes once Lumbra's process has stayed up for 10 s.
if in_chroot '
  cd /root/lumbra
  scripts/run.sh >/tmp/run.log 2>&1 & runner=$!
  lumbra_pid() { for p in /proc/[0-9]*; do [ "$(cat "$p/comm" 2>/dev/null)" = Lumbra ] && { echo "${p#/proc/}"; return; }; done; }
  for _ in $(seq 1800); do
    pid=$(lumbra_pid); [ -n "$pid" ] && break
    kill -0 "$runner" 2>/dev/null || break
    sleep 1
  done
  if [ -z "$pid" ]; then tail -30 /tmp/run.log; exit 1; fi
  sleep 10
  alive=0; kill -0 "$pid" 2>/dev/null && alive=1
  kill "$pid" 2>/dev/null; wait "$runner" 2>/dev/null
  [ "$alive" = 1 ] || { tail -30 /tmp/run.log; exit 1; }
'; then
  step "  scripts/run.sh started Lumbra ($((SECONDS - start)) s)"
else
  step "  scripts/run.sh FAILED ($((SECONDS - start)) s)"
  status=1
fi

start=$SECONDS
step "scripts/test.sh"
if in_chroot 'cd /root/lumbra && locale 2>/dev/null | head -3; scripts/test.sh' >"$root.test.log" 2>&1; then
  step "  scripts/test.sh passed ($((SECONDS - start)) s)"
else
  step "  scripts/test.sh FAILED ($((SECONDS - start)) s); its last lines:"
  tail -40 "$root.test.log" >&2
  status=1
fi
grep -E 'tests passed|check-package:|memcheck .* (OK|FAILED)' "$root.test.log" | sed 's/^/fresh-check:   /' || true
mv "$root.test.log" "${TMPDIR:-/tmp}/lumbra-fresh-test.log"
step "the whole log: ${TMPDIR:-/tmp}/lumbra-fresh-test.log"

[ "$status" = 0 ] && step "passed" || step "FAILED"
exit "$status"
