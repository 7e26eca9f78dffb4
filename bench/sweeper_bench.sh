#!/bin/sh
# tgrsweep against `find -delete` on the same directory of telegram files, and the system
# calls the sweep makes.
#   bench/sweeper_bench.sh [BUILD_DIR] [FILES = 100000] [ROUNDS = 5]
# Prints the median wall time of each over the rounds, their ratio, and tgrsweep's count
# of stat and write calls (when strace is there).
set -eu
build=${1:-build}
files=${2:-100000}
rounds=${3:-5}
sweep=$(cd "$build/bin" && pwd)/tgrsweep
[ -x "$sweep" ] || { echo "build tgrsweep first" >&2; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/tacboard-sweep-XXXXXX")
trap 'rm -rf "$work"' EXIT

fill() {
  rm -rf "$work/d" && mkdir "$work/d"
  (cd "$work/d" && seq 1 "$files" | sed 's/$/.bbs/' | xargs touch)
}
# Seconds one command takes in the filled directory.
timed() {
  fill
  sync
  start=$(date +%s.%N)
  (cd "$work/d" && "$@" >/dev/null)
  end=$(date +%s.%N)
  [ -z "$(ls "$work/d")" ] || { echo "$1 left files behind" >&2; exit 1; }
  echo "$end - $start" | bc -l
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

sweeps=""
finds=""
i=0
while [ $i -lt "$rounds" ]; do
  sweeps="$sweeps $(timed "$sweep")"
  finds="$finds $(timed find . -name '*.bbs' -delete)"
  i=$((i + 1))
done
s=$(echo $sweeps | tr ' ' '\n' | median)
f=$(echo $finds | tr ' ' '\n' | median)
printf 'files               %d\n' "$files"
printf 'tgrsweep            %.3f s (median of %d)\n' "$s" "$rounds"
printf 'find -delete        %.3f s\n' "$f"
printf 'ratio               %.2f\n' "$(echo "$s / $f" | bc -l)"
if command -v strace >/dev/null 2>&1; then
  fill
  (cd "$work/d" && strace -f -c -o "$work/calls" "$sweep" >/dev/null)
  for call in newfstatat stat lstat statx write writev unlink unlinkat getdents64; do
    n=$(awk -v c="$call" '$NF == c { print $4 }' "$work/calls")
    [ -n "$n" ] && printf '%-19s %s calls\n' "$call" "$n"
  done
fi
