#!/usr/bin/env bash
# The systemd units as the package installs them, in a scratch root beside a copy of the
# system's own units: systemd-analyze verify finds nothing to say about them, with and
# without the sysop's drop-ins of the guide; none is enabled until the sysop enables it.
set -euo pipefail
build=$1
units=(tacboard-telnet.socket tacboard-telnet.service tacboard-sweep.service tacboard-sweep.timer)
# shellcheck source=tests/package/unit_root.sh
source "$(dirname "$0")/unit_root.sh"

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
