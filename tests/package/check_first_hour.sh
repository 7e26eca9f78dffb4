#!/usr/bin/env bash
# scripts/first-hour.sh walks the guide's first hour with the built package on a
# throwaway copy of this machine: an overlay of its root, where the install, the user
# and the directories land and vanish with it.
set -euo pipefail
build=$(cd "$1" && pwd)
repo=$(cd "$(dirname "$0")/../.." && pwd)
if [ "$(id -u)" != 0 ]; then
  echo "not root, so no copy of the machine to install in: skipped"
  exit 77
fi
for tool in unshare chroot script apt-get; do
  command -v "$tool" >/dev/null || {
    echo "$tool is not installed: skipped"
    exit 77
  }
done
grep -qw overlay /proc/filesystems || {
  echo "no overlay file system: skipped"
  exit 77
}
if [ "${2:-}" = --inside ]; then
  deb=$3
  scratch=$(dirname "$(dirname "$deb")")
  mount --make-rprivate /
  mkdir -p "$scratch/upper" "$scratch/work" "$scratch/root"
  mount -t overlay overlay -o "lowerdir=/,upperdir=$scratch/upper,workdir=$scratch/work" \
    "$scratch/root"
  for dir in /proc /sys /dev; do
    mount --rbind "$dir" "$scratch/root$dir"
  done
  mount -t tmpfs tmpfs "$scratch/root/tmp"
  mount -t tmpfs tmpfs "$scratch/root/run"
  cp "$deb" "$repo/scripts/first-hour.sh" "$repo/scripts/keys-on-cue.sh" "$scratch/root/tmp/"
  exec chroot "$scratch/root" /tmp/first-hour.sh "/tmp/$(basename "$deb")"
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null)
unshare --mount --fork "$0" "$build" --inside "$(ls "$scratch"/package/*.deb)"
