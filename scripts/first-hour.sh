#!/usr/bin/env bash
# Walks "The first hour" of the sysop's guide step by step as it is written, on a fresh
# Debian 12 machine (or a throwaway copy of one) with the built package: it installs the
# package, sets Tacboard up as the package's user, writes a default message, calls as a
# caller who saves a message, reads the local screen's log, sends a telegram and calls as
# its addressee, and logs on as the sysop. The keys a person would press are typed on a
# pty when the screen asks for them. Every step is checked; the first that fails stops
# the walk. Step 4 (wiring to a BBS) needs a BBS and is left out; step 3 writes the
# default message with printf where a person would use an editor.
set -euo pipefail
usage() {
  echo "usage: $0 PACKAGE.deb" >&2
  echo "Walks the sysop's guide's first hour as root on a fresh Debian 12 machine." >&2
}
case "${1:-}" in
  -h | --help)
    usage 2>&1
    exit 0
    ;;
  '' | -*)
    usage
    exit 2
    ;;
esac
deb=$(realpath "$1")
[ "$(id -u)" = 0 ] || {
  echo "$0: the first hour starts as root" >&2
  exit 2
}
if getent passwd tacboard >/dev/null || [ -e /srv/tacboard ]; then
  echo "$0: tacboard is already here; the walk wants a fresh machine" >&2
  exit 2
fi
# shellcheck source=scripts/keys-on-cue.sh
. "$(dirname "$0")/keys-on-cue.sh"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
step() { echo "== step $*"; }
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# call NAME [--level N] WAIT|KEYS...: the guide's logon as NAME (--remote unless the
# sysop's own), its screens in $out/NAME.screen, also printed.
call() {
  local name=$1 screen how=--remote level=10
  shift
  if [ "$1" = --sysop ]; then
    how=''
    level=$2
    shift 2
  fi
  screen="$out/${name// /_}.screen"
  : >"$screen"
  feed "$screen" "$@" | timeout 90 script -qfec "runuser -u tacboard -- gvhost logon \
      --dir /srv/tacboard $how --name '$name' --level $level" "$screen" >/dev/null 2>&1 ||
    fail "the logon as $name did not end well: $(tail -c 600 "$screen")"
  cat "$screen"
}

step "1: install the package"
apt-get install -y "$deb" >"$out/apt" 2>&1 || fail "apt-get install: $(tail -n 5 "$out/apt")"
man -w gvtacbrd >/dev/null || fail "man gvtacbrd finds no page"

step "2: the directories, and the set-up as the package's user"
for dir in /srv/tacboard /srv/bbs/work /srv/bbs/display; do
  [ "$(stat -c '%A %U %G' "$dir")" = "drwxr-x--- tacboard tacboard" ] ||
    fail "$dir is $(stat -c '%A %U %G' "$dir"), not drwxr-x--- tacboard tacboard"
done
cd /srv/tacboard
printf 'Sam Sysop\nNight Owl BBS\n3\n1Y054Y255\nYY/srv/bbs/work\n/srv/bbs/display\n' |
  runuser -u tacboard -- gvtacset >"$out/gvtacset" 2>&1 || fail "gvtacset: $(cat "$out/gvtacset")"
for f in gvtacbrd.cfg gvtacbrd.dat; do
  [ -f "$f" ] || fail "no $f after gvtacset"
done

step "3: the default message"
runuser -u tacboard -- sh -c 'printf "Welcome to Night Owl BBS.\r\nLeave a line for the next caller!\r\n" \
  >/srv/tacboard/gvtacbrd.dft'

step "5: call it"
runuser -u tacboard -- gvhost users add --dir /srv/bbs/work "Ann Lee" >/dev/null
call "Ann Lee" 'any key|x' 'Enter a message|E' 'Line 1:|First hour, first line\r' \
  'Line 2:|/M\r' 'Save message|S' 'save this message|Y' 'wish to do so|N' 'Abort and quit|Q' \
  >"$out/ann1"
grep -q "Welcome to Night Owl BBS" "$out/ann1" || fail "the viewer did not show the default message"
grep -q "First hour, first line" gvtacbrd.txt || fail "the saved message is not in gvtacbrd.txt"
call "Ann Lee" 'any key|x' 'Abort and quit|Q' >"$out/ann2"
grep -q "First hour, first line" "$out/ann2" || fail "the next call does not show the message"
grep -q "You are the first to see this message!" "$out/ann2" ||
  fail "the next call does not say who saw it first"

step "6: the local screen's log"
grep -q "Sysop info: Message author is" /srv/tacboard/node-local.log ||
  fail "node-local.log lacks the author line"

step "7: a telegram"
runuser -u tacboard -- gvhost users add --dir /srv/bbs/work "Bob Smith" >/dev/null
call "Ann Lee" 'any key|x' 'Enter a message|E' 'Line 1:|See you at noon\r' 'Line 2:|/M\r' \
  'Save message|T' 'saved as a telegram|S' 'callers name|Bob Smith\r' 'Continue (y/n)|Y' \
  'Abort and quit|Q' >"$out/ann3"
grep -q "Telegram saved" "$out/ann3" || fail "the door did not say \"Telegram saved...\""
[ -f /srv/bbs/display/2.BBS ] || fail "no telegram 2.BBS in the display directory"
call "Bob Smith" 'any key|x' 'See you at noon|x' 'Abort and quit|Q' >"$out/bob"
grep -q "See you at noon" "$out/bob" || fail "Bob's logon did not show the telegram"
[ ! -e /srv/bbs/display/2.BBS ] || fail "2.BBS is still there after Bob read it"

step "8: the sysop's own logon"
call "Sam Sysop" --sysop 255 'any key|x' 'Abort and quit|Q' >"$out/sysop"
grep -q "Sysop info: Message author is Ann Lee" "$out/sysop" ||
  fail "the sysop's screen lacks the author line"

leftover=$(find /srv/tacboard /srv/bbs/work /srv/bbs/display ! -user tacboard)
[ -z "$leftover" ] || fail "files left to another user: $leftover"
echo "the first hour walks as the guide says"
