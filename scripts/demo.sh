#!/bin/sh
# The Tacboard demo BBS. Builds the programs into build/ when needed, sets up a demo BBS
# in demo/ (configuration from gvtacset with scripted answers, three users, a default
# message) and then:
#   scripts/demo.sh            runs the door by hand in this terminal, the sysop at the keyboard
#   scripts/demo.sh --remote   calls the same BBS as a remote caller through gvhost: the
#                              logon viewer, then the door; Ctrl-] hangs up
#   scripts/demo.sh --reset    sets the demo BBS up afresh first (with either of the above)
# TACBOARD_BUILD_DIR and TACBOARD_DEMO_DIR put the build and the demo BBS elsewhere.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build="${TACBOARD_BUILD_DIR:-$repo/build}"
demo="${TACBOARD_DEMO_DIR:-$repo/demo}"
bin="$build/bin"

remote=no
reset=no
for arg in "$@"; do
  case "$arg" in
    --remote) remote=yes ;;
    --reset) reset=yes ;;
    -h|--help) sed -n '2,9s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "demo.sh: unknown option $arg (try --help)" >&2; exit 2 ;;
  esac
done

if [ "$remote" = yes ]; then
  echo "Tacboard demo: you call the demo BBS as the caller Ann Lee (Ctrl-] hangs up)."
else
  echo "Tacboard demo: at \"What is your name?\" type SYSOP and press Enter (Q quits)."
fi

# Build what the demo runs (quietly; the log is shown when something fails).
programs="gvtacbrd tacshowr gvtacset tgrsweep gvhost"
mkdir -p "$build"
log="$build/demo-build.log"
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "Building the programs into $build (first run only, about a minute)..."
  if ! cmake -S "$repo" -B "$build" -G Ninja -DTACBOARD_TESTS=OFF -DTACBOARD_BENCH=OFF >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
fi
# shellcheck disable=SC2086
if ! cmake --build "$build" --target $programs >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi

# The demo BBS.
if [ "$reset" = yes ]; then
  rm -rf "$demo"
fi
if [ ! -f "$demo/gvtacbrd.cfg" ]; then
  mkdir -p "$demo/telegrams"
  # gvtacset's questions in order: sysop, BBS name, showings, then one key each for the
  # com port, secret posts, door minutes, idle minutes, lines per post and the default
  # message, the sysop's level, one key each for local display and telegrams, the work
  # directory (here, where GVUSERS.PTR is) and the telegram directory.
  printf 'Demo Sysop\nTacboard Demo BBS\n3\n1Y055Y100\nYY.\ntelegrams\n' |
    (cd "$demo" && "$bin/gvtacset") >"$demo/gvtacset.log" 2>&1
  "$bin/gvhost" users add --dir "$demo" "Sysop" "Ann Lee" "Bob Smith" >/dev/null
  # The sysop's default message: CP437 box drawing and a little ANSI colour.
  bar='\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315'
  {
    printf "\311$bar$bar\273\r\n"
    printf '\272 \033[1;33mWelcome to the Tacboard demo BBS!\033[0;31m    \272\r\n'
    printf '\272 Leave a message for the next caller. \272\r\n'
    printf "\310$bar$bar\274\r\n"
  } >"$demo/gvtacbrd.dft"
fi

cd "$demo"
if [ "$remote" = yes ]; then
  exec "$bin/gvhost" logon --remote --dir "$demo" --name "Ann Lee" --level 10 --minutes 30
fi
exec "$bin/gvtacbrd"
