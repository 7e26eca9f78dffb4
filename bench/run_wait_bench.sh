#!/bin/sh
# The key-wait figures on the real devices: idle CPU and wake-ups over a 30-second wait,
# and the echo time of 1000 keys, for both of the toolkit's key waits.
#   bench/run_wait_bench.sh [BUILD_DIR] [IDLE_SECONDS] [SAMPLES]
set -eu
build=${1:-build}
idle=${2:-30}
samples=${3:-1000}
bin="$build/bin"
[ -x "$bin/wait_bench" ] && [ -x "$bin/key_wait_driver" ] || {
  echo "build the bench first: cmake --build $build --target wait_bench key_wait_driver" >&2
  exit 2
}
status=0
for mode in getkey inputline; do
  "$bin/wait_bench" "$bin/key_wait_driver" "$mode" "$idle" "$samples" || status=1
  echo
done
exit $status
