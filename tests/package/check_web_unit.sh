#!/usr/bin/env bash
# The web page's systemd units as the package installs them, in a scratch root beside a
# copy of the system's own units: systemd-analyze verify finds nothing to say about them,
# the service is rated "OK" or better by systemd-analyze security (2.5 at most), its
# commands write the page and the JSON of a board, the path unit watches the files of the
# service's Tacboard directory, and neither is enabled until the sysop enables it.
set -euo pipefail
build=$1
units=(tacboard-web.path tacboard-web.service)
# shellcheck source=tests/package/unit_root.sh
source "$(dirname "$0")/unit_root.sh"

verify "as shipped"

rating=$(systemd-analyze security --offline=yes --root="$root" --threshold=25 \
  tacboard-web.service 2>&1) || fail "tacboard-web.service is rated above 2.5: $rating"
grep 'Overall exposure level' <<<"$rating"

service="$unit_dir/tacboard-web.service"
grep -qx 'Type=oneshot' "$service" || fail "tacboard-web.service is no oneshot service"
grep -qx 'ExecStart=/usr/bin/gvhost message show --dir ${TACBOARD_DIR} --format html --output ${TACBOARD_WEB_DIR}/message.html' \
  "$service" || fail "tacboard-web.service does not write the page with gvhost message show"
dir=$(sed -n 's/^Environment=TACBOARD_DIR=//p' "$service")
web=$(sed -n 's/^Environment=TACBOARD_WEB_DIR=//p' "$service")
grep -qx "ReadWritePaths=$web" "$service" || fail "the service may not write $web"
# Every file whose change the page shows is watched, in the service's directory.
path="$unit_dir/tacboard-web.path"
for file in gvtacbrd.txt gvtacbrd.dat gvtacbrd.cfg gvtacbrd.dft; do
  grep -qx "PathChanged=$dir/$file" "$path" || fail "tacboard-web.path does not watch $dir/$file"
done
grep -qx 'Unit=tacboard-web.service' "$path" || fail "tacboard-web.path starts no tacboard-web.service"

# The service's commands, run as it runs them on a board of gvtacset's (answers as the
# demo gives them) showing the default message, which holds colour codes.
board="$scratch/tacboard"
www="$scratch/www"
mkdir -p "$board/telegrams" "$www"
printf 'Sysop\nNight Owl BBS\n3\n1Y055Y100\nYY.\ntelegrams\n' |
  (cd "$board" && "$root/usr/bin/gvtacset") >/dev/null 2>&1 || fail "gvtacset failed"
printf '\033[1;33mWelcome\033[0m to \033[2Jthe board\r\n' >"$board/gvtacbrd.dft"
while IFS= read -r line; do
  command=${line#ExecStart=}
  command=${command//\$\{TACBOARD_DIR\}/$board}
  command=${command//\$\{TACBOARD_WEB_DIR\}/$www}
  command=${command/#\/usr\/bin\//$root/usr/bin/}
  read -r -a argv <<<"$command"
  "${argv[@]}" || fail "the service's command failed: $line"
done < <(grep '^ExecStart=' "$service")
page=$(cat "$www/message.html")
grep -qF '<p class="state">No message has been left: the default message is shown.</p>' <<<"$page" ||
  fail "the page does not say the default message is shown: $page"
grep -qF '<span style="color:#ffff55">Welcome</span><span style="color:#aaaaaa"> to the board</span>' \
  <<<"$page" || fail "the page does not show the default message's colours: $page"
grep -qF '"default":true' "$www/message.json" || fail "no JSON of the default message"
for file in message.html message.json; do
  [ "$(stat -c %a "$www/$file")" = 644 ] || fail "$file is not everyone's to read"
done
echo "the service's commands wrote the page and the JSON"

for unit in "${units[@]}"; do
  state=$(systemctl --root="$root" is-enabled "$unit" 2>&1 || true)
  [ "$state" = disabled ] || fail "$unit is $state after the install, not disabled"
done
# The guide's drop-ins: another user, Tacboard directory and web directory.
mkdir -p "$root/etc/systemd/system/tacboard-web.service.d" "$root/etc/systemd/system/tacboard-web.path.d"
cat >"$root/etc/systemd/system/tacboard-web.service.d/override.conf" <<'UNIT'
[Service]
User=sysop
Environment=TACBOARD_DIR=/home/sysop/tacboard
Environment=TACBOARD_WEB_DIR=/home/sysop/www
ReadWritePaths=
ReadWritePaths=/home/sysop/www
UNIT
cat >"$root/etc/systemd/system/tacboard-web.path.d/override.conf" <<'UNIT'
[Path]
PathChanged=
PathChanged=/home/sysop/tacboard/gvtacbrd.txt
PathChanged=/home/sysop/tacboard/gvtacbrd.dat
PathChanged=/home/sysop/tacboard/gvtacbrd.cfg
PathChanged=/home/sysop/tacboard/gvtacbrd.dft
UNIT
verify "with the drop-ins"

systemctl --root="$root" enable "${units[@]}" >/dev/null 2>&1
for unit in "${units[@]}"; do
  state=$(systemctl --root="$root" is-enabled "$unit" 2>&1 || true)
  [ "$state" = enabled ] || fail "$unit is $state once enabled"
done
echo "web page units ok"
