#!/bin/sh
# Usage: scripts/demo.sh [--remote] [--reset]
# The Tacboard demo BBS. Builds the programs into build/ (Release) when needed, sets up a
# demo BBS in demo/ (configuration from gvtacset with scripted answers, three users, a
# default message) and then:
#   scripts/demo.sh            logs you on at the BBS's own keyboard as the sysop: the
#                              logon viewer shows the message, then the door starts
#   scripts/demo.sh --remote   calls the same BBS as a remote caller through gvhost: the
#                              logon viewer, then the door; Ctrl-] hangs up
#   scripts/demo.sh --reset    sets the demo BBS up afresh first (with either of the above)
# TACBOARD_BUILD_DIR and TACBOARD_DEMO_DIR put the build and the demo BBS elsewhere;
# TACBOARD_BUILD_TYPE picks another build type; TACBOARD_BIN_DIR runs the programs found
# there (the installed package's /usr/bin, say) instead of building them.
set -eu

repo=$(cd "$(dirname "$0")/.." && pwd)
build="${TACBOARD_BUILD_DIR:-$repo/build}"
demo="${TACBOARD_DEMO_DIR:-$repo/demo}"
bin="${TACBOARD_BIN_DIR:-$build/bin}"

remote=no
reset=no
for arg in "$@"; do
  case "$arg" in
    --remote) remote=yes ;;
    --reset) reset=yes ;;
    -h|--help) sed -n '2,13s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "demo.sh: unknown option $arg (try --help)" >&2; exit 2 ;;
  esac
done

# Build what the demo runs (quietly; the log is shown when something fails).
if [ -z "${TACBOARD_BIN_DIR:-}" ]; then
  "$repo/scripts/install-packages.sh" build
  programs="gvtacbrd tacshowr gvtacset tgrsweep gvhost"
  mkdir -p "$build"
  log="$build/demo-build.log"
  [ -f "$build/build.ninja" ] || echo "Building the programs (first run only, about a minute)..."
  if ! "$repo/scripts/configure-build.sh" "$build" -DCMAKE_BUILD_TYPE="${TACBOARD_BUILD_TYPE:-Release}" \
    -DTACBOARD_TESTS=OFF -DTACBOARD_BENCH=OFF >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
  grep 'configuring it afresh' "$log" || true
  # shellcheck disable=SC2086
  if ! cmake --build "$build" --target $programs >>"$log" 2>&1; then
    cat "$log" >&2
    exit 1
  fi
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
  # The sysop's default message in CP437 box drawing. It holds no ANSI sequences: the
  # local screen, a PC text screen, would show their ESC bytes as characters.
  bar='\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315\315'
  {
    printf "\311$bar$bar\273\r\n"
    printf '\272 Welcome to the Tacboard demo BBS!    \272\r\n'
    printf '\272 Leave a message for the next caller. \272\r\n'
    printf "\310$bar$bar\274\r\n"
  } >"$demo/gvtacbrd.dft"
fi

if [ "$remote" = yes ]; then
  # Node 2, a directory of its own with links to the demo BBS's shared files, the user
  # index and the telegram directory: the call goes on beside the sysop's local logon.
  node="$demo/nodes/2"
  mkdir -p "$node"
  for f in gvtacbrd.cfg gvtacbrd.dat gvtacbrd.txt gvtacbrd.dft GVUSERS.PTR telegrams; do
    [ -L "$node/$f" ] || ln -s "../../$f" "$node/$f"
  done
  echo "Tacboard demo: you call the demo BBS as the caller Ann Lee on node 2 (Ctrl-] hangs up)."
  exec "$bin/gvhost" logon --remote --dir "$node" --node 2 --name "Ann Lee" --level 10 --minutes 30
fi

# A local logon, as the BBS runs one for the sysop at its own keyboard. The sysop's level
# is the one given to gvtacset above.
cat <<'TEXT'
Tacboard demo: you log on to the demo BBS as its sysop, at its own keyboard.

First the logon viewer, tacshowr, shows the message every caller is shown:
the demo's default message until someone saves one. Press a key and the BBS
starts the door, gvtacbrd: E enters a message, R reviews it, S saves it,
T switches between a public message and a telegram, Q quits.

The sysop's keys in the door:
  O     allow public saving for the rest of this call (after "gvtacset OFF")
  !     revive an expired message, so that callers are shown it again
  F12   end the door at once (at the BBS's own keyboard)

A caller's view: scripts/demo.sh --remote in a second terminal.
TEXT
printf 'Press Enter to log on. '
read -r _ || true
exec "$bin/gvhost" logon --dir "$demo" --name "Sysop" --level 100 --minutes 60
