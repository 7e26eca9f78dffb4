#!/bin/sh
# N telnet callers at once through gvhost telnet beside socat forking `EXEC:cat` of the
# same screen bytes, on /tmp: CPU per call, first byte and screen (median, p99 and the
# median of each tenth of a round), each beside socat's with the ratio, and the load
# averages. The servers run on SERVER_CPUS (default 1-4), the callers on CLIENT_CPUS
# (default 0).
#   bench/run_telnet_callers_bench.sh [BUILD_DIR] [ROUNDS] [N...]
set -eu
build=${1:-build}
rounds=${2:-3}
if [ $# -gt 2 ]; then shift 2; else set -- 1 50 200 500 1000; fi
bin="$build/bin"
[ -x "$bin/telnet_callers_bench" ] && [ -x /usr/bin/socat ] || {
  echo "build the bench first (cmake --build $build --target telnet_callers_bench) and install socat" >&2
  exit 2
}
exec "$bin/telnet_callers_bench" "$(cd "$bin" && pwd)" "$rounds" "$@"
