#!/bin/sh
# A copy of the tree is configured and built three times: as it is, the layer check passes;
# with records/ including host/ (quoted, then angled), `cmake --build` fails at the check,
# naming the include, before a single library is compiled.
#   check_wrong_include_build.sh SOURCE_DIR CMAKE [GENERATOR]
set -eu
source=$1
cmake=$2
generator=${3:-Ninja}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/src"
(cd "$source" && tar --exclude='./build*' --exclude-tag-all=CMakeCache.txt --exclude=./.git --exclude=./demo -cf - .) |
  (cd "$scratch/src" && tar -xf -)
"$cmake" -S "$scratch/src" -B "$scratch/build" -G "$generator" -DTACBOARD_TESTS=OFF \
  -DTACBOARD_BENCH=OFF >"$scratch/configure.log" 2>&1 || {
  cat "$scratch/configure.log"
  echo "FAIL: the copy of the tree does not configure"
  exit 1
}
if ! "$cmake" --build "$scratch/build" --target layers >"$scratch/build.log" 2>&1; then
  cat "$scratch/build.log"
  echo "FAIL: the layer check fails on the tree as it is"
  exit 1
fi

status=0
victim=records/failure.cpp
cp "$scratch/src/$victim" "$scratch/original"
for include in '"host/host_error.h"' '<host/host_error.h>'; do
  { cat "$scratch/original"; echo "#include $include"; } >"$scratch/src/$victim"
  line=$(wc -l <"$scratch/src/$victim")
  if "$cmake" --build "$scratch/build" >"$scratch/build.log" 2>&1; then
    echo "FAIL: cmake --build passes with #include $include in $victim"
    status=1
    continue
  fi
  if ! grep -q "$victim:$line includes host/, which records/ may not" "$scratch/build.log"; then
    cat "$scratch/build.log"
    echo "FAIL: the failed build does not name the include $include"
    status=1
  fi
  if [ -n "$(find "$scratch/build" -name '*.o' -path '*records*')" ]; then
    echo "FAIL: records/ was compiled before the layer check failed"
    status=1
  fi
done
[ $status -eq 0 ] && echo "a wrong include, quoted or angled, stops cmake --build"
exit $status
