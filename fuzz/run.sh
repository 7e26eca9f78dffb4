#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for SECONDS, several at a time,
# starting from the seeds in fuzz/corpus/<target> and the kept cases in
# fuzz/regressions/<target>. An input that fails a target is copied into
# fuzz/regressions/<target>/, where the ordinary test suite replays it from then on.
#
#   fuzz/run.sh SECONDS [TARGET...]     (all targets when none is named)
#
# FUZZ_JOBS targets run at once (default 6; "all" runs every target at once, so the
# whole run takes SECONDS whatever the cores); the build uses as many jobs, at most one a
# core. FUZZ_BUILD is the build directory (default build-fuzz); scratch files go to
# $TMPDIR (default a directory in /dev/shm for this run). Each target's working corpus,
# log and failing inputs stay in the build directory. Exits 1 when a target failed.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -lt 1 ] || ! [[ $1 =~ ^[0-9]+$ ]]; then
  echo "usage: fuzz/run.sh SECONDS [TARGET...]" >&2
  exit 2
fi
seconds=$1
shift
jobs=${FUZZ_JOBS:-6}
build=${FUZZ_BUILD:-build-fuzz}
mkdir -p "$build"
# Absolute paths: a target that changes its directory still finds its corpus.
build=$(cd "$build" && pwd)
here=$(pwd)
# The targets that read files write one per input: in memory that is ten times faster.
# One directory for the run, removed at its end: a target stopped by a failing input
# leaves its scratch files behind.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  TMPDIR=$(mktemp -d /dev/shm/tacboard-fuzz-run-XXXXXX)
  export TMPDIR
  trap 'rm -rf "$TMPDIR"' EXIT
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTACBOARD_FUZZ=ON -DTACBOARD_TESTS=OFF -DTACBOARD_BENCH=OFF >/dev/null
if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(ls fuzz/corpus)
fi
[ "$jobs" = all ] && jobs=${#targets[@]}
cores=$(nproc)
cmake --build "$build" --target fuzzers -j "$((jobs < cores ? jobs : cores))" >/dev/null

run_one() {
  local target=$1 work="$build/fuzz-work/$1"
  mkdir -p "$work/corpus" "$work/failures"
  local inputs=("$work/corpus" "$here/fuzz/corpus/$target")
  [ -d "fuzz/regressions/$target" ] && inputs+=("$here/fuzz/regressions/$target")
  # -rss_limit_mb and -timeout turn a runaway input into a kept failure, not a hang.
  "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/failures/" "${inputs[@]}" \
    >"$work/log" 2>&1 || true
}

rm -rf "$build/fuzz-work"
running=0
for target in "${targets[@]}"; do
  [ -x "$build/bin/fuzz_$target" ] || { echo "no fuzz target $target" >&2; exit 2; }
  run_one "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

failed=0
printf '%-16s %12s %8s %8s  %s\n' target executions cov ft result
for target in "${targets[@]}"; do
  work="$build/fuzz-work/$target"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
  last=$(grep -E '^#[0-9]+' "$work/log" | tail -1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$last")
  result=ok
  shopt -s nullglob
  kept=("$work"/failures/*)
  shopt -u nullglob
  if [ ${#kept[@]} -gt 0 ]; then
    mkdir -p "fuzz/regressions/$target"
    cp "${kept[@]}" "fuzz/regressions/$target/"
    result="FAILED: kept ${#kept[@]} input(s) in fuzz/regressions/$target (log: $work/log)"
    failed=1
  elif [ -z "$execs" ]; then
    result="FAILED: no final statistics (log: $work/log)"
    failed=1
  fi
  printf '%-16s %12s %8s %8s  %s\n' "$target" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$result"
done
exit "$failed"
