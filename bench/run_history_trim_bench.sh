#!/bin/sh
# A save beside a long history and the readers of a history that is huge or holds a huge
# line, on /tmp: the longest hold of the shared files' lock by a save on histories of
# 10^4, 10^5 and 10^6 entries and of 100 MB (goal: 20 ms at most), a viewer's counts
# during first saves on 10^6 beside those during saves on a short history, and the peak
# memory of `gvhost message restore 7` on a 100 MB history and on one whose first line is
# 40 KB (goal: a few MB), each beside `cat` of the file. With BEFORE naming another
# gvhost (an older build), its restores are measured beside this one's too.
#   bench/run_history_trim_bench.sh [BUILD_DIR] [RUNS]
set -eu
build=${1:-build}
runs=${2:-3}
gvhost="$build/bin/gvhost"
trim_bench="$build/bin/history_trim_bench"
for program in "$gvhost" "$trim_bench"; do
  [ -x "$program" ] || {
    echo "build it first: cmake --build $build --target gvhost history_trim_bench" >&2
    exit 2
  }
done
work=$(mktemp -d /tmp/history_trim_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
"$trim_bench" "$work"

# "seconds KB" of the best of RUNS runs of the command (the least memory), its output to
# /dev/null: the wall time from the clock around it, the peak from /usr/bin/time -v. Each
# run starts from the history as it was made ($his.made), since a restore may cut it.
best() {
  i=0
  while [ "$i" -lt "$runs" ]; do
    cp "$his.made" "$his"
    sync
    start=$(date +%s%N)
    /usr/bin/time -v "$@" >/dev/null 2>"$work/time" || true
    end=$(date +%s%N)
    kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")
    echo "$kb $(((end - start) / 1000))"
    i=$((i + 1))
  done | sort -n | head -n 1 | awk '{ printf "%.4f %d\n", $2 / 1e6, $1 }'
}
line() {
  echo "$1 $2" | awk '{
    printf "%-28s %8.4f s %8d KB   %-10s %8.4f s %8d KB   memory x%.2f\n",
      what, $1, $2, base, $3, $4, $2 / $4
  }' what="$3" base="$4"
}
# Entries as the door writes them, ids from $2 to $3.
entries() {
  awk -v from="$1" -v to="$2" 'BEGIN {
    for (i = from; i <= to; i++)
      printf "{\"id\":%d,\"time\":\"2026-12-25T21:04:00Z\",\"change\":\"save\",\"node\":1," \
             "\"program\":\"gvtacbrd\",\"by\":\"User %d\",\"author\":\"User %d\"," \
             "\"shown\":true,\"lines\":[\"Hello from caller %d\",\"a second line\",\"\"]}\n",
             i, i % 1000, i % 1000, i
  }'
}
mkdir -p "$work/big" "$work/wide"
"$trim_bench" --board "$work/big"
"$trim_bench" --board "$work/wide"
entries 1 560000 >"$work/big/gvtacbrd.his.made"
{
  awk 'BEGIN { s = "{\"id\":1,\"lines\":[\""; for (i = 0; i < 40960; i++) s = s "x"; print s "\"]}" }'
  entries 2 560000
} >"$work/wide/gvtacbrd.his.made"
echo "goal: restore's peak memory a few MB whatever the file (before: 570 MB and 554 MB)"
for dir in big wide; do
  his="$work/$dir/gvtacbrd.his"
  echo "$dir: $(wc -c <"$his.made") bytes, first line $(head -n 1 "$his.made" | wc -c) bytes"
  line "$(best "$gvhost" message restore --dir "$work/$dir" 7)" "$(best cat "$his")" \
    "restore 7" "cat"
  if [ -n "${BEFORE:-}" ]; then
    line "$(best "$gvhost" message restore --dir "$work/$dir" 7)" \
      "$(best "$BEFORE" message restore --dir "$work/$dir" 7)" "restore 7" "before"
  fi
done
