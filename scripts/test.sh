#!/usr/bin/env bash
# Usage: scripts/test.sh
# Builds and runs every test twice: in build/, the Release build with the hardening that
# the demo runs and the Debian package ships (the package check needs an optimised
# build), then in build-asan/ a Debug build under AddressSanitizer and
# UndefinedBehaviorSanitizer, for exact stack traces. Missing Debian packages are
# installed first, or named (scripts/install-packages.sh). TACBOARD_JOBS caps the
# parallel jobs (default: one per processor).
set -euo pipefail
case "$*" in
  "") ;;
  -h | --help)
    sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0"
    exit 0
    ;;
  *)
    echo "test.sh: takes no arguments, not: $* (try --help)" >&2
    exit 2
    ;;
esac
cd "$(dirname "$0")/.."
scripts/install-packages.sh build test package
jobs=${TACBOARD_JOBS:-$(nproc)}
run() {
  local dir=$1
  shift
  scripts/configure-build.sh "$dir" -DTACBOARD_TESTS=ON -DTACBOARD_BENCH=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
}
run build -DCMAKE_BUILD_TYPE=Release
# faketime's preload library is loaded before the sanitizer runtime.
ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 run build-asan -DCMAKE_BUILD_TYPE=Debug -DTACBOARD_SANITIZE=ON
