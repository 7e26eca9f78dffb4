#!/bin/sh
# Configures a Ninja build of this source tree in BUILD_DIR with the given cmake options.
# A build directory left by a configure that failed (a cache without build.ninja, as when
# ninja or the compiler was missing), or made for another generator or another source
# tree, is made afresh first: its cache would keep failing after the cause is gone.
#   scripts/configure-build.sh BUILD_DIR [-DOPTION=VALUE...]
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -eq 0 ]; then
  echo "usage: $0 BUILD_DIR [cmake options...]" >&2
  exit 2
fi
build=$1
shift

cache="$build/CMakeCache.txt"
if [ -f "$cache" ]; then
  generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache")
  source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")
  reason=
  if [ "$generator" != Ninja ]; then
    reason="made for the generator \"$generator\""
  elif [ -z "$source" ] || [ ! "$source" -ef "$repo" ]; then
    reason="made for the source tree \"$source\""
  elif [ ! -f "$build/build.ninja" ]; then
    reason="left by a configure that failed"
  fi
  if [ -n "$reason" ]; then
    echo "The build directory $build was $reason: configuring it afresh."
    rm -rf "$cache" "$build/CMakeFiles"
  fi
fi
exec cmake -S "$repo" -B "$build" -G Ninja "$@"
