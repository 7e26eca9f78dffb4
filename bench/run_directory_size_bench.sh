#!/bin/sh
# The directory-size figures (counts, saves and whole door calls) on two file systems:
# the one /tmp lies on, and a journaled ext4 made for the run in an image file and
# mounted through a loop device (the file system of a usual BBS machine; needs root).
# Each runs RUNS times.
#   bench/run_directory_size_bench.sh [BUILD_DIR] [ROUNDS] [RUNS]
set -eu
build=${1:-build}
rounds=${2:-600}
runs=${3:-3}
bench="$build/bin/directory_size_bench"
[ -x "$bench" ] || {
  echo "build the bench first: cmake --build $build --target directory_size_bench" >&2
  exit 2
}
i=0
while [ "$i" -lt "$runs" ]; do
  "$bench" /tmp "$rounds"
  i=$((i + 1))
done
if [ "$(id -u)" -ne 0 ]; then
  echo "not root: no journaled ext4 image" >&2
  exit 0
fi
work=$(mktemp -d)
trap 'umount "$work/mnt" 2>/dev/null || true; rm -rf "$work"' EXIT
truncate -s 2G "$work/ext4.img"
mkfs.ext4 -q -F "$work/ext4.img"
mkdir "$work/mnt"
mount -o loop "$work/ext4.img" "$work/mnt"
i=0
while [ "$i" -lt "$runs" ]; do
  "$bench" "$work/mnt" "$rounds"
  i=$((i + 1))
done
