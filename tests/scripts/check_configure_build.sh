#!/usr/bin/env bash
# scripts/configure-build.sh after a configure that failed or a build directory made for
# something else: the next run configures afresh and leaves working build files, with
# no hand-made "rm -rf build". A good build directory is kept as it is.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
options=(-DTACBOARD_TESTS=OFF -DTACBOARD_BENCH=OFF)
failures=0

# A PATH with the tools a configure needs, less the ones named.
path_without() {
  local dir="$scratch/path-without-${*// /-}"
  mkdir -p "$dir"
  for tool in sh cmake ninja c++ g++ gcc cc ld as ar ranlib strip objcopy gzip git; do
    case " $* " in *" $tool "*) continue ;; esac
    if command -v "$tool" >/dev/null; then ln -sf "$(command -v "$tool")" "$dir/$tool"; fi
  done
  echo "$dir"
}

# Each way to spoil a build directory DIR.
spoil_without_ninja() { PATH=$(path_without ninja) cmake -S "$repo" -B "$1" -G Ninja "${options[@]}"; }
spoil_without_compiler() { PATH=$(path_without c++ g++) cmake -S "$repo" -B "$1" -G Ninja "${options[@]}"; }
spoil_other_generator() { cmake -S "$repo" -B "$1" -G "Unix Makefiles" "${options[@]}"; }
spoil_other_source() {
  mkdir -p "$scratch/tiny"
  printf 'cmake_minimum_required(VERSION 3.22)\nproject(tiny NONE)\n' >"$scratch/tiny/CMakeLists.txt"
  cmake -S "$scratch/tiny" -B "$1" -G Ninja
}

# Each case: how the directory is spoilt | the reason the script gives
cases=(
  "spoil_without_ninja|left by a configure that failed"
  "spoil_without_compiler|left by a configure that failed"
  "spoil_other_generator|made for the generator \"Unix Makefiles\""
  "spoil_other_source|made for the source tree \"$scratch/tiny\""
)
for entry in "${cases[@]}"; do
  IFS='|' read -r spoil reason <<<"$entry"
  dir="$scratch/build-$spoil"
  "$spoil" "$dir" >/dev/null 2>&1 || true
  test -f "$dir/CMakeCache.txt" || { echo "FAIL $spoil: left no cache to recover from"; failures=$((failures + 1)); continue; }
  problem=
  if ! output=$("$repo/scripts/configure-build.sh" "$dir" "${options[@]}" 2>&1); then
    problem="the configure failed"
  elif ! grep -qF "$reason: configuring it afresh" <<<"$output"; then
    problem="no \"$reason\" notice"
  elif ! ninja -C "$dir" -n gvtacbrd >/dev/null 2>&1; then
    problem="the build files do not build gvtacbrd"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL $spoil: $problem"
    echo "$output" | tail -5 | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok   $spoil"
  fi
done

# A working build directory keeps its cache, settings and files.
dir="$scratch/build-good"
"$repo/scripts/configure-build.sh" "$dir" "${options[@]}" -DTACBOARD_MAINTAINER="Kept <kept@example.org>" >/dev/null
touch "$dir/CMakeFiles/kept"
output=$("$repo/scripts/configure-build.sh" "$dir" "${options[@]}" 2>&1)
if grep -q afresh <<<"$output" || [ ! -f "$dir/CMakeFiles/kept" ] ||
  ! grep -q '^TACBOARD_MAINTAINER:STRING=Kept <kept@example.org>$' "$dir/CMakeCache.txt"; then
  echo "FAIL a working build directory was made afresh"
  failures=$((failures + 1))
else
  echo "ok   a working build directory is kept"
fi
[ "$failures" -eq 0 ]
