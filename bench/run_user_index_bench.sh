#!/bin/sh
# The user index at a size a large BBS reaches (USERS, 1 000 000 by default), on /tmp:
# the time and peak memory of `gvhost users list` beside `fold -w 31 | cat -n` over the
# same file (a plain stream of its records) and beside itself on an index of 3 users, and of `gvhost users add` of one new user
# (a full pass over the index, as for any new name) beside a plain `cat` of it. Each
# runs RUNS times. Then the CPU time of a whole door call with that index, its caller
# user 1 (directory_size_bench, no files beside).
#   bench/run_user_index_bench.sh [BUILD_DIR] [RUNS]
set -eu
build=${1:-build}
runs=${2:-3}
users=${USERS:-1000000}
gvhost="$build/bin/gvhost"
[ -x "$gvhost" ] && [ -x "$build/bin/directory_size_bench" ] || {
  echo "build gvhost and the bench first: cmake --build $build --target directory_size_bench" >&2
  exit 2
}
work=$(mktemp -d /tmp/user_index_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
# Records as the host writes them: a length byte, the name padded with blanks to 30.
awk -v n="$users" 'BEGIN {
  for (i = 1; i <= n; i++) { name = "User " i; printf "%c%-30s", length(name), name }
}' >"$work/GVUSERS.PTR"
mkdir "$work/small"
"$gvhost" users add --dir "$work/small" Ann Bo Cy >/dev/null
echo "$users users, $(wc -c <"$work/GVUSERS.PTR") bytes; load: $(cut -d' ' -f1-3 /proc/loadavg)"

# "what: seconds, peak KB" of one run of the command.
measure() {
  what=$1
  shift
  /usr/bin/time -f "$what %e s %M KB" "$@" >/dev/null 2>"$work/time" || true
  tail -n 1 "$work/time"
}
i=0
while [ "$i" -lt "$runs" ]; do
  measure "gvhost users list     " "$gvhost" users list --dir "$work"
  measure "fold -w 31 | cat -n   " sh -c "fold -w 31 '$work/GVUSERS.PTR' | cat -n"
  measure "users list of 3 users " "$gvhost" users list --dir "$work/small"
  cp "$work/GVUSERS.PTR" "$work/kept"
  measure "gvhost users add      " "$gvhost" users add --dir "$work" "New Caller"
  mv "$work/kept" "$work/GVUSERS.PTR"
  measure "cat                   " cat "$work/GVUSERS.PTR"
  i=$((i + 1))
done
USERS=$users "$build/bin/directory_size_bench" /tmp 200 0 | sed -n '/door calls/,$p'
