#!/usr/bin/env bash
# The telnet calls (a save, a telegram, a named caller, both socket unit modes) and the
# sweeps inside the walls the hardened units put up, built here by hand where no systemd
# runs them: a /dev of the service's own holding only the API devices, /dev/ptmx and the
# ptys (PrivateDevices=), every file system read-only (ProtectSystem=strict) but a fresh
# /tmp (PrivateTmp=) where the calls' directories are, a network of only loopback
# (PrivateNetwork=), an unprivileged user without capabilities that can gain none
# (User=, CapabilityBoundingSet=, NoNewPrivileges=) and the umask 0027 (UMask=).
set -euo pipefail
build=$(cd "$1" && pwd)
if [ "$(id -u)" != 0 ]; then
  echo "not root, so no namespaces to build: skipped"
  exit 77
fi
for tool in unshare setpriv ip; do
  command -v "$tool" >/dev/null || {
    echo "$tool is not installed: skipped"
    exit 77
  }
done
nobody=65534
setpriv --reuid=$nobody --regid=$nobody --clear-groups test -x "$build/bin/gvhost" || {
  echo "the build is out of an unprivileged user's reach: skipped"
  exit 77
}

# The inside, run by unshare in new mount and network namespaces.
if [ "${2:-}" = --inside ]; then
  ip link set lo up
  mount --make-rprivate /
  mount -t tmpfs -o mode=1777 tmpfs /tmp
  dev=$(mktemp -d /tmp/dev.XXXXXX)
  mount -t tmpfs -o mode=755 tmpfs "$dev"
  for node in null zero full random urandom tty; do
    touch "$dev/$node"
    mount --bind "/dev/$node" "$dev/$node"
  done
  # As systemd makes it: a ptmx node of its own beside the system's ptys, which it finds
  # as its sibling pts.
  mknod -m 0666 "$dev/ptmx" c 5 2
  mkdir "$dev/pts" "$dev/shm"
  mount --bind /dev/pts "$dev/pts"
  ln -s /proc/self/fd "$dev/fd"
  mount --move "$dev" /dev
  # Read-only: every mount but /proc, /sys, /dev and the new /tmp.
  awk '{print $5}' /proc/self/mountinfo | sort -u | while read -r point; do
    case "$point" in
      /proc | /proc/* | /sys | /sys/* | /dev | /dev/* | /tmp | /tmp/*) continue ;;
    esac
    mount -o remount,bind,ro "$point" 2>/dev/null || true
  done
  touch /usr/.writable 2>/dev/null && {
    echo "the system stayed writable: the walls are not up" >&2
    exit 1
  }
  as_service() {
    (umask 0027 && setpriv --reuid=$nobody --regid=$nobody --clear-groups --no-new-privs \
      --bounding-set=-all --inh-caps=-all env HOME=/tmp TMPDIR=/tmp "$@")
  }
  as_service "$build/bin/host_e2e_test" \
    --gtest_filter='TelnetServer.TwoCallersAtOnceOnTwoNodes:TelnetServer.ACallerAskedForTheirNameBecomesAUserOfTheirOwn:SocketActivation.*'
  as_service "$build/bin/sweeper_e2e_test"
  exit 0
fi

unshare --mount --net --fork "$0" "$build" --inside
echo "calls, saves, telegrams and sweeps work inside the units' walls"
