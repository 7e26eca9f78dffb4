#!/bin/sh
# gvhost's memory under 200 MB of typed-ahead input and the time SIGTERM then takes, with
# the caller on standard input and on a socket handed over in DOOR32.SYS.
#   bench/run_flood_bench.sh [BUILD_DIR] [MEGABYTES] [SECONDS]
set -eu
build=${1:-build}
bin="$build/bin"
[ -x "$bin/flood_bench" ] || {
  echo "build the bench first: cmake --build $build --target flood_bench" >&2
  exit 2
}
status=0
for way in stdio socket; do
  "$bin/flood_bench" "$(cd "$bin" && pwd)" "${2:-200}" "${3:-20}" "$way" || status=1
done
exit $status
