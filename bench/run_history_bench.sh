#!/bin/sh
# The message's history at 10^5 and 10^6 entries (SIZES), on /tmp: the time and peak
# memory of `gvhost message history --last 10` beside `tail -n 10` of the same file, and
# of the full listing beside `cat` of it, each figure beside its baseline with the ratio.
# Each runs RUNS times; the best run counts. With BEFORE naming another gvhost (an older
# build), its --last 10 and full listing are timed beside this one's too.
#   bench/run_history_bench.sh [BUILD_DIR] [RUNS]
set -eu
build=${1:-build}
runs=${2:-3}
sizes=${SIZES:-100000 1000000}
gvhost="$build/bin/gvhost"
[ -x "$gvhost" ] || {
  echo "build gvhost first: cmake --build $build --target gvhost" >&2
  exit 2
}
work=$(mktemp -d /tmp/history_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

# "seconds KB" of the best of RUNS runs of the command, its output to /dev/null: the
# wall time from the clock around it, the peak from /usr/bin/time -v.
best() {
  i=0
  while [ "$i" -lt "$runs" ]; do
    start=$(date +%s%N)
    /usr/bin/time -v "$@" >/dev/null 2>"$work/time" || true
    end=$(date +%s%N)
    kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
    echo "$(((end - start) / 1000)) $kb"
    i=$((i + 1))
  done | sort -n | head -n 1 | awk '{ printf "%.4f %d\n", $1 / 1e6, $2 }'
}
# "what: figure   baseline: figure   ratios" for time and peak memory.
line() {
  echo "$1 $2" | awk '{
    printf "%-20s %8.4f s %8d KB   %-10s %8.4f s %8d KB   time x%.2f, memory x%.2f\n",
      what, $1, $2, base, $3, $4, $1 / $3, $2 / $4
  }' what="$3" base="$4"
}
for n in $sizes; do
  dir="$work/$n"
  mkdir -p "$dir"
  # Entries as the door writes them: a save of a three-line message on node 1.
  awk -v n="$n" 'BEGIN {
    for (i = 1; i <= n; i++)
      printf "{\"id\":%d,\"time\":\"2026-12-25T21:04:00Z\",\"change\":\"save\",\"node\":1," \
             "\"program\":\"gvtacbrd\",\"by\":\"User %d\",\"author\":\"User %d\"," \
             "\"shown\":true,\"lines\":[\"Hello from caller %d\",\"a second line\",\"\"]}\n",
             i, i % 1000, i % 1000, i
  }' >"$dir/gvtacbrd.his"
  "$gvhost" message history --dir "$dir" --last 1 >/dev/null  # sets up the shared files
  echo "$n entries, $(wc -c <"$dir/gvtacbrd.his") bytes"
  line "$(best "$gvhost" message history --dir "$dir" --last 10)" \
    "$(best tail -n 10 "$dir/gvtacbrd.his")" "--last 10" "tail -n 10"
  line "$(best "$gvhost" message history --dir "$dir" --last 10 --author "User 7")" \
    "$(best tail -n 10 "$dir/gvtacbrd.his")" "--last 10 --author" "tail -n 10"
  line "$(best "$gvhost" message history --dir "$dir")" \
    "$(best cat "$dir/gvtacbrd.his")" "full listing" "cat"
  line "$(best sh -c "'$gvhost' message history --dir '$dir' | cat >/dev/null")" \
    "$(best sh -c "cat '$dir/gvtacbrd.his' | cat >/dev/null")" "full listing | cat" "cat | cat"
  if [ -n "${BEFORE:-}" ]; then
    line "$(best "$gvhost" message history --dir "$dir" --last 10)" \
      "$(best "$BEFORE" message history --dir "$dir" --last 10)" "--last 10" "before"
    line "$(best "$gvhost" message history --dir "$dir")" \
      "$(best "$BEFORE" message history --dir "$dir")" "full listing" "before"
  fi
done
