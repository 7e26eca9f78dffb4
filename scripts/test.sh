#!/usr/bin/env bash
# Builds and runs every test twice: a normal build, then one under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
run() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTACBOARD_TESTS=ON -DTACBOARD_BENCH=ON "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 300
}
run build
# faketime's preload library is loaded before the sanitizer runtime.
ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 run build-asan -DTACBOARD_SANITIZE=ON
