#!/usr/bin/env bash
# The systemd units as the package installs them, in a scratch root beside a copy of the
# system's own units: systemd-analyze verify finds nothing to say about them, with and
# without the sysop's drop-ins of the guide; systemd-analyze security rates each service
# 2.5 or lower; none is enabled until the sysop enables it. The package's sysusers and
# tmpfiles entries make the services' user and the directories every unit names, owned
# by that user.
set -euo pipefail
build=$1
units=(tacboard-telnet.socket tacboard-telnet.service tacboard-telnet-call.socket
  tacboard-telnet-call@.service tacboard-sweep.service tacboard-sweep.timer
  tacboard-echomail.path tacboard-echomail.service)
services=(tacboard-telnet.service tacboard-telnet-call@1.service tacboard-sweep.service
  tacboard-echomail.service)
# shellcheck source=tests/package/unit_root.sh
source "$(dirname "$0")/unit_root.sh"

verify "as shipped"

# What the services make is nobody's but the BBS group's to read.
for service in "${services[@]}"; do
  grep -qx 'UMask=0027' "$unit_dir/${service/@1/@}" || fail "$service sets no UMask=0027"
done

# Exposure is rated 0 (none) to 10; --threshold takes it times ten.
for service in "${services[@]}"; do
  rating=$(systemd-analyze security --root="$root" --offline=yes --threshold=25 "$service" 2>&1) ||
    fail "systemd-analyze security rates $service above 2.5: $(tail -n 1 <<<"$rating")"
  tail -n 1 <<<"$rating"
done

# The user and the directories, as the package's postinst makes them.
mkdir -p "$root/etc"
systemd-sysusers --root="$root" tacboard.conf >/dev/null 2>&1 ||
  fail "systemd-sysusers cannot make the services' user"
systemd-tmpfiles --root="$root" --create tacboard.conf ||
  fail "systemd-tmpfiles cannot make the services' directories"
uid=$(awk -F: '$1 == "tacboard" {print $3}' "$root/etc/passwd")
[ -n "$uid" ] || fail "no user tacboard after systemd-sysusers"
for unit in "${units[@]}"; do
  while read -r dir; do
    [ "$(stat -c %u "$root$dir")" = "$uid" ] ||
      fail "$unit names $dir, which is not the services' user's after the install"
  done < <(sed -n 's/^\(ReadWritePaths\|WorkingDirectory\|Environment=TACBOARD_DIR\)=//p' \
    "$unit_dir/$unit" | tr ' ' '\n' | grep '^/')
  grep -q '^User=' "$unit_dir/$unit" || continue
  grep -qx 'User=tacboard' "$unit_dir/$unit" || fail "$unit runs as another user than tacboard"
done
# A telnet caller is asked for a name: no two strangers share one user, nor count one.
for unit in tacboard-telnet.service tacboard-telnet-call@.service; do
  grep -q '^ExecStart=.* --ask-name' "$unit_dir/$unit" || fail "$unit does not ask callers' names"
done

for unit in tacboard-telnet.socket tacboard-telnet-call.socket tacboard-sweep.timer \
  tacboard-echomail.path; do
  state=$(systemctl --root="$root" is-enabled "$unit" 2>&1 || true)
  [ "$state" = disabled ] || fail "$unit is $state after the install, not disabled"
done

# Echomail: the path unit watches the history of the service's Tacboard directory and
# starts the service, which sends the new saves from there; on a board that shares
# nothing (no gvtacbrd.ftn) its command ends at once with status 0.
echomail="$unit_dir/tacboard-echomail.service"
dir=$(sed -n 's/^Environment=TACBOARD_DIR=//p' "$echomail")
grep -qx "PathChanged=$dir/gvtacbrd.his" "$unit_dir/tacboard-echomail.path" ||
  fail "tacboard-echomail.path does not watch $dir/gvtacbrd.his"
grep -qx 'Unit=tacboard-echomail.service' "$unit_dir/tacboard-echomail.path" ||
  fail "tacboard-echomail.path starts no tacboard-echomail.service"
grep -qx 'ExecStart=/usr/bin/gvhost echomail send --dir ${TACBOARD_DIR}' "$echomail" ||
  fail "tacboard-echomail.service does not run gvhost echomail send"
mkdir -p "$scratch/board"
"$root/usr/bin/gvhost" echomail send --dir "$scratch/board" >/dev/null 2>&1 ||
  fail "gvhost echomail send fails on a board that shares nothing"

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
ProtectHome=no
UNIT
cat >"$root/etc/systemd/system/tacboard-telnet.service.d/callers.conf" <<'UNIT'
[Service]
ExecStart=
ExecStart=/usr/bin/gvhost telnet --dir ${TACBOARD_DIR} --name Guest --count-showings no
UNIT
cat >"$root/etc/systemd/system/tacboard-telnet.socket.d/override.conf" <<'UNIT'
[Socket]
ListenStream=
ListenStream=0.0.0.0:23
UNIT
mkdir -p "$root/etc/systemd/system/tacboard-echomail.service.d" \
  "$root/etc/systemd/system/tacboard-echomail.path.d"
cat >"$root/etc/systemd/system/tacboard-echomail.service.d/override.conf" <<'UNIT'
[Service]
User=sysop
Environment=TACBOARD_DIR=/home/sysop/tacboard
ReadWritePaths=
ReadWritePaths=/home/sysop/tacboard /home/sysop/ftn/inbound
ProtectHome=no
UNIT
cat >"$root/etc/systemd/system/tacboard-echomail.path.d/override.conf" <<'UNIT'
[Path]
PathChanged=
PathChanged=/home/sysop/tacboard/gvtacbrd.his
UNIT
cat >"$root/etc/systemd/system/tacboard-sweep.service.d/override.conf" <<'UNIT'
[Service]
User=sysop
WorkingDirectory=/home/sysop/bbs/display
ReadWritePaths=
ReadWritePaths=/home/sysop/bbs/display
ProtectHome=no
UNIT
verify "with the drop-ins"

systemctl --root="$root" enable tacboard-telnet.socket tacboard-sweep.timer >/dev/null 2>&1
for unit in tacboard-telnet.socket tacboard-sweep.timer; do
  state=$(systemctl --root="$root" is-enabled "$unit" 2>&1 || true)
  [ "$state" = enabled ] || fail "$unit is $state once enabled"
done
systemctl --root="$root" list-unit-files 'tacboard-*'
echo "units ok"
