#!/bin/sh
# A caller's save on 21:1/101 to the message in 21:1/102's board, through the hub
# 21:1/100: three loopback nodes of binkd and crashmail set up as the sysop's guide ships
# them (binkd daemons with rescan-delay 1, no poll after a toss), ROUNDS saves at random
# moments of the rescans; the median, best and worst beside the goal (under 3 s).
#   bench/run_echomail_network_bench.sh [BUILD_DIR] [ROUNDS]
set -eu
build=${1:-build}
rounds=${2:-10}
bench="$build/bin/echomail_network_bench"
[ -x "$bench" ] && [ -x "$build/bin/gvhost" ] || {
  echo "build it first: cmake --build $build --target echomail_network_bench gvhost" >&2
  echo "(it needs -DTACBOARD_TESTS=ON -DTACBOARD_BENCH=ON)" >&2
  exit 2
}
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
exec "$bench" "$build/bin" "$rounds"
