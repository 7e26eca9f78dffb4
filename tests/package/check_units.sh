#!/usr/bin/env bash
# The systemd units as the package installs them, in a scratch root beside a copy of the
# system's own units: systemd-analyze verify finds nothing to say about them, with and
# without the sysop's drop-ins of the guide; none is enabled until the sysop enables it.
set -euo pipefail
build=$1
fail() {
  echo "$*" >&2
  exit 1
}
for tool in systemd-analyze systemctl; do
  command -v "$tool" >/dev/null || {
    echo "$tool is not installed: skipped"
    exit 77
  }
done
system_units=
for dir in /usr/lib/systemd/system /lib/systemd/system; do
  [ -f "$dir/sysinit.target" ] && system_units=$dir && break
done
[ -n "$system_units" ] || {
  echo "no systemd units on this machine: skipped"
  exit 77
}

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
root="$scratch/root"
DESTDIR="$root" cmake --install "$build" --prefix /usr >/dev/null
units=(tacboard-telnet.socket tacboard-telnet.service tacboard-sweep.service tacboard-sweep.timer)
unit_dir="$root/usr/lib/systemd/system"
for unit in "${units[@]}"; do
  test -f "$unit_dir/$unit" || fail "the install lacks usr/lib/systemd/system/$unit"
done
cp -an "$system_units/." "$unit_dir/"

verify() {
  local said
  said=$(systemd-analyze verify --root="$root" --man=no "${units[@]}" 2>&1) ||
    fail "systemd-analyze verify failed ($1): $said"
  [ -z "$said" ] || fail "systemd-analyze verify has something to say ($1): $said"
  echo "systemd-analyze verify: no complaint ($1)"
}
verify "as shipped"

# What the services make is nobody's but the BBS group's to read.
for unit in tacboard-telnet.service tacboard-sweep.service; do
  grep -qx 'UMask=0027' "$unit_dir/$unit" || fail "$unit sets no UMask=0027"
done

for unit in tacboard-telnet.socket tacboard-sweep.timer; do
  state=$(systemctl --root="$root" is-enabled "$unit" 2>&1 || true)
  [ "$state" = disabled ] || fail "$unit is $state after the install, not disabled"
done

# The guide's drop-ins: another user, Tacboard directory, port and display directory.
mkdir -p "$root/etc/systemd/system/tacboard-telnet.service.d" \
  "$root/etc/systemd/system/tacboard-telnet.socket.d" \
  "$root/etc/systemd/system/tacboard-sweep.service.d"
cat >"$root/etc/systemd/system/tacboard-telnet.service.d/override.conf" <<'UNIT'
[Service]
User=sysop
Environment=TACBOARD_DIR=/home/sysop/tacboard
ReadWritePaths=
ReadWritePaths=/home/sysop/tacboard /home/sysop/bbs/work /home/sysop/bbs/display
UNIT
cat >"$root/etc/systemd/system/tacboard-telnet.socket.d/override.conf" <<'UNIT'
[Socket]
ListenStream=
ListenStream=0.0.0.0:23
UNIT
cat >"$root/etc/systemd/system/tacboard-sweep.service.d/override.conf" <<'UNIT'
[Service]
User=sysop
WorkingDirectory=/home/sysop/bbs/display
ReadWritePaths=
ReadWritePaths=/home/sysop/bbs/display
UNIT
verify "with the drop-ins"

systemctl --root="$root" enable tacboard-telnet.socket tacboard-sweep.timer >/dev/null 2>&1
for unit in tacboard-telnet.socket tacboard-sweep.timer; do
  state=$(systemctl --root="$root" is-enabled "$unit" 2>&1 || true)
  [ "$state" = enabled ] || fail "$unit is $state once enabled"
done
systemctl --root="$root" list-unit-files 'tacboard-*'
echo "units ok"
