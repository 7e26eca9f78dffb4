# Sourced by the checks of the systemd units, after `build=$1` and `units=(...)`: fail,
# a skip (status 77) where systemd's tools or units are missing, the build installed in a
# scratch root ($root, removed at the end; the units in $unit_dir, where each of $units
# must be) beside a copy of the system's own units, and verify, which runs
# systemd-analyze verify on $units (a template as its instance @1) and fails on anything it
# says.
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
unit_dir="$root/usr/lib/systemd/system"
for unit in "${units[@]}"; do
  test -f "$unit_dir/$unit" || fail "the install lacks usr/lib/systemd/system/$unit"
done
cp -an "$system_units/." "$unit_dir/"

verify() {
  local said
  said=$(systemd-analyze verify --root="$root" --man=no "${units[@]/%@.service/@1.service}" 2>&1) ||
    fail "systemd-analyze verify failed ($1): $said"
  [ -z "$said" ] || fail "systemd-analyze verify has something to say ($1): $said"
  echo "systemd-analyze verify: no complaint ($1)"
}
