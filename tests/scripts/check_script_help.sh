#!/usr/bin/env bash
# scripts/test.sh and scripts/demo.sh asked for their usage: it is printed, status 0, and
# nothing is installed, configured or built (stubs of the tools they would run record any
# call); an unknown argument is refused with status 2, running nothing either.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

mkdir -p "$scratch/bin"
for tool in cmake ninja ctest cpack apt-get sudo dpkg-query nproc; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/ran"\n' "$tool" "$scratch" >"$scratch/bin/$tool"
  chmod +x "$scratch/bin/$tool"
done

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# check SCRIPT ARGUMENT STATUS: the status, the first line of the usage on standard output
# (or a complaint on standard error), and no tool run.
check() {
  local script=$1 argument=$2 want=$3 status=0
  rm -f "$scratch/ran"
  PATH="$scratch/bin:$PATH" TACBOARD_BUILD_DIR="$scratch/build" TACBOARD_DEMO_DIR="$scratch/demo" \
    "$repo/scripts/$script" "$argument" >"$scratch/out" 2>"$scratch/err" </dev/null || status=$?
  [ "$status" = "$want" ] || fail "$script $argument: status $status, not $want"
  if [ "$want" = 0 ]; then
    head -n 1 "$scratch/out" | grep -qx "Usage: scripts/$script.*" ||
      fail "$script $argument: no usage line: $(head -n 1 "$scratch/out")"
    [ ! -s "$scratch/err" ] || fail "$script $argument: wrote to standard error: $(cat "$scratch/err")"
  else
    [ ! -s "$scratch/out" ] || fail "$script $argument: wrote to standard output"
    grep -q -- "$argument" "$scratch/err" || fail "$script $argument: the complaint does not name it"
  fi
  [ ! -e "$scratch/ran" ] || fail "$script $argument ran: $(tr '\n' ';' <"$scratch/ran")"
  [ ! -e "$scratch/build" ] && [ ! -e "$scratch/demo" ] || fail "$script $argument made a directory"
  rm -rf "$scratch/build" "$scratch/demo"
}

for script in test.sh demo.sh; do
  check "$script" --help 0
  check "$script" -h 0
  check "$script" --bogus 2
done

[ "$failures" = 0 ] && echo "script help: all cases passed"
exit "$((failures > 0))"
