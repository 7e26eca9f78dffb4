#!/usr/bin/env bash
# A call with a save and a telegram under each telnet unit, and a sweep under the sweep
# unit, inside the walls their settings put up, built here by hand where no systemd runs
# them: the package's directories (from its tmpfiles entry) on a fresh /srv, everything
# read-only but the unit's ReadWritePaths= (ProtectSystem=strict), a private /tmp, a
# /dev holding only the API devices, /dev/ptmx and the ptys (PrivateDevices=), a network
# of only loopback, the unit's command and umask, run as an unprivileged user that has
# no capability and can gain none. The socket unit's part is played by
# systemd-socket-activate; a pid namespace of its own ends whatever the unit left running.
set -euo pipefail
build=$(cd "$1" && pwd)
repo=$(cd "$(dirname "$0")/../.." && pwd)
if [ "$(id -u)" != 0 ]; then
  echo "not root, so no namespaces to build: skipped"
  exit 77
fi
for tool in unshare setpriv ip socat systemd-socket-activate; do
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

if [ "${2:-}" != --inside ]; then
  for unit in tacboard-telnet.service tacboard-telnet-call@.service tacboard-sweep.service; do
    unshare --mount --net --pid --fork --mount-proc "$0" "$build" --inside "$unit"
  done
  echo "a call, a save, a telegram and a sweep work inside the units' walls"
  exit 0
fi

# The inside, in new mount and network namespaces, for one unit.
name=$3
unit=$repo/packaging/systemd/$name
# shellcheck source=scripts/keys-on-cue.sh
. "$repo/scripts/keys-on-cue.sh"
fail() {
  echo "FAIL: $name: $*" >&2
  exit 1
}
setting() { sed -n "s/^$1=//p" "$unit" | tail -n 1; }
as_service() {
  (umask "$(setting UMask | grep . || echo 0022)" && exec setpriv --reuid=$nobody --regid=$nobody \
    --clear-groups --no-new-privs --bounding-set=-all --inh-caps=-all env HOME=/tmp "$@")
}

ip link set lo up
mount --make-rprivate /
# The build and the sources may lie under /tmp, which the service gets empty: they are
# reached through mounts of their own.
mount -t tmpfs -o mode=755 tmpfs /mnt
mkdir /mnt/build /mnt/repo
mount --bind "$build" /mnt/build
mount --bind "$repo" /mnt/repo
build=/mnt/build
repo=/mnt/repo
unit=$repo/packaging/systemd/$name
mount -t tmpfs -o mode=1777 tmpfs /tmp
mount -t tmpfs -o mode=755 tmpfs /srv
# The package's directories, the service's user played by nobody.
while read -r type path mode user _; do
  [ "$type" = d ] || continue
  mkdir -p "$path"
  chmod "${mode#:}" "$path"
  [ "${user#:}" = tacboard ] && chown "$nobody:$nobody" "$path"
done < <(grep -v '^#' "$repo/packaging/tmpfiles/tacboard.conf")
tacboard=$(setting Environment | sed -n 's/^TACBOARD_DIR=//p')
tacboard=${tacboard:-/srv/tacboard}
(cd "$tacboard" && printf 'Sam Sysop\nNight Owl BBS\n3\n1Y054Y255\nYY/srv/bbs/work\n/srv/bbs/display\n' |
  as_service "$build/bin/gvtacset" >/dev/null) || fail "the set-up failed"
as_service "$build/bin/gvhost" users add --dir /srv/bbs/work "Bob Smith" >/dev/null

if [ "$(setting PrivateDevices)" = yes ]; then
  dev=$(mktemp -d /tmp/dev.XXXXXX)
  mount -t tmpfs -o mode=755 tmpfs "$dev"
  for node in null zero full random urandom tty; do
    touch "$dev/$node"
    mount --bind "/dev/$node" "$dev/$node"
  done
  # As systemd makes it: a ptmx node of its own, which finds the ptys as its sibling pts.
  mknod -m 0666 "$dev/ptmx" c 5 2
  mkdir "$dev/pts" "$dev/shm"
  mount --bind /dev/pts "$dev/pts"
  ln -s /proc/self/fd "$dev/fd"
  mount --move "$dev" /dev
fi
if [ "$(setting ProtectSystem)" = strict ]; then
  awk '{print $5}' /proc/self/mountinfo | sort -u | while read -r point; do
    case "$point" in
      /proc | /proc/* | /sys | /sys/* | /dev | /dev/* | /tmp | /tmp/*) continue ;;
    esac
    mount -o remount,bind,ro "$point" 2>/dev/null || true
  done
  for path in $(setting ReadWritePaths); do
    mount --bind "$path" "$path"
    mount -o remount,bind,rw "$path"
  done
  ! touch /usr/.writable 2>/dev/null || fail "the system stayed writable"
fi

command=$(setting ExecStart | sed "s|\${TACBOARD_DIR}|$tacboard|g")
read -r -a argv <<<"$command"
argv[0]=$build/bin/$(basename "${argv[0]}")

if [ "$name" = tacboard-sweep.service ]; then
  display=$(setting WorkingDirectory)
  as_service sh -c "printf 'a telegram\r\n' >'$display/1.BBS'"
  (cd "$display" && as_service "${argv[@]}") >/tmp/sweep 2>&1 || fail "the sweep: $(cat /tmp/sweep)"
  [ ! -e "$display/1.BBS" ] || fail "the sweep left 1.BBS"
  exit 0
fi

# The socket unit: one listening socket handed over, or each connection (Accept=yes).
accept=()
[ "$name" = tacboard-telnet-call@.service ] && accept=(-a)
as_service systemd-socket-activate "${accept[@]}" -l 127.0.0.1:2323 "${argv[@]}" \
  >/tmp/service.log 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  socat -u OPEN:/dev/null TCP:127.0.0.1:2323 2>/dev/null && break
  sleep 0.1
done

screen=/tmp/screen
: >"$screen"
# The caller reads what came so far while the connection writes more.
# shellcheck disable=SC2094
feed "$screen" 'your name|Ann Lee\r' 'any key|x' 'Enter a message|E' \
  'Line 1:|Under the unit\r' 'Line 2:|/M\r' 'Save message|S' 'save this message|Y' \
  'wish to do so|N' 'Enter a message|E' 'erase the current message|Y' 'Line 1:|Hello Bob\r' \
  'Line 2:|/M\r' \
  'Save message|T' 'saved as a telegram|S' 'callers name|Bob Smith\r' 'Continue (y/n)|Y' \
  'Telegram saved|' 'Abort and quit|Q' | timeout 90 socat - TCP:127.0.0.1:2323 >"$screen" 2>&1 || true
said="the caller saw: $(tr -c '[:print:]\n' ' ' <"$screen" | tail -c 800)
gvhost said: $(cat /tmp/service.log)"
grep -q "Under the unit" "$tacboard/gvtacbrd.txt" 2>/dev/null || fail "no saved message; $said"
grep -q "Hello Bob" /srv/bbs/display/1.BBS 2>/dev/null || fail "no telegram 1.BBS; $said"
grep -q "Returning you to Night Owl BBS" "$screen" || fail "the call did not end well; $said"
