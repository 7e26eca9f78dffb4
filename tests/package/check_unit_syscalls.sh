#!/usr/bin/env bash
# What the hardened units allow, against what the programs do: telnet calls (a save, a
# telegram, a caller asked for a name, both socket unit modes), sweeps and echomail passes
# run under strace, and every system call and socket family that gvhost, the viewer, the door and
# the sweeper use is one their unit's SystemCallFilter= and RestrictAddressFamilies= let
# through. Without a running systemd this is the nearest to a call under the units.
set -euo pipefail
build=$1
repo=$(cd "$(dirname "$0")/../.." && pwd)
units=$repo/packaging/systemd
for tool in strace systemd-analyze; do
  command -v "$tool" >/dev/null || {
    echo "$tool is not installed: skipped"
    exit 77
  }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The system calls of a set of systemd-analyze syscall-filter, nested sets expanded.
expand() {
  local name=$1 entry
  systemd-analyze syscall-filter "$name" | awk -v set="$name" '
    $1 == set { inside = 1; next }
    inside && NF == 0 { exit }
    inside && $1 !~ /^#/ { print $1 }' | while read -r entry; do
    case "$entry" in
      @*) expand "$entry" ;;
      *) echo "$entry" ;;
    esac
  done
}

# The calls a unit's SystemCallFilter= lines allow, taken in order as systemd does: a
# line of sets allowed adds their calls, a line of sets denied (~) takes theirs away.
allowed_by() {
  local unit=$1 line entry
  : >"$scratch/allowed_so_far"
  while read -r line; do
    local denied=no
    [ "${line#\~}" != "$line" ] && denied=yes && line=${line#\~}
    for entry in $line; do
      case "$entry" in
        @*) expand "$entry" ;;
        *) echo "$entry" ;;
      esac
    done | sort -u >"$scratch/listed"
    if [ "$denied" = yes ]; then
      sort -u "$scratch/allowed_so_far" | comm -23 - "$scratch/listed" >"$scratch/next"
    else
      sort -u "$scratch/allowed_so_far" "$scratch/listed" >"$scratch/next"
    fi
    mv "$scratch/next" "$scratch/allowed_so_far"
  done < <(sed -n 's/^SystemCallFilter=//p' "$unit")
  cat "$scratch/allowed_so_far"
}

# The system calls (and "socket:FAMILY" for each socket made) of the processes that ran
# one of PROGRAMS in a strace -f log, and of every process they started.
used_by() {
  local log=$1 programs=$2
  awk -v programs="$programs" '
    function mark(pid) { traced[pid] = 1 }
    {
      pid = $1
      rest = substr($0, length($1) + 2)
      sub(/^ +/, "", rest)
      if (rest ~ /^<\.\.\. /) {
        name = rest; sub(/^<\.\.\. /, "", name); sub(/ resumed>.*/, "", name)
      } else {
        name = rest; sub(/\(.*/, "", name)
      }
      # An execve of one of the programs, done at once or resumed later.
      if (name == "execve") {
        n = split(programs, list, " ")
        for (i = 1; i <= n; i++)
          if (rest ~ ("^execve\\(\"[^\"]*/" list[i] "\"")) pending[pid] = 1
        if ((pid in pending) && rest ~ /= 0$/) mark(pid)
      }
      if (!(pid in traced)) next
      if (name ~ /^[a-z_0-9]+$/) print name
      if (name ~ /^(clone|clone3|fork|vfork)$/ && match(rest, /= [0-9]+$/))
        mark(substr(rest, RSTART + 2))
      if (name == "socket" && match(rest, /^socket\(AF_[A-Z0-9]+/))
        print "socket:" substr(rest, 8, RLENGTH - 7)
    }' "$log" | sort -u
}

# check UNIT LOG PROGRAMS: what the programs used, against what the unit allows.
check() {
  local unit=$units/$1 log=$2 programs=$3 call family setting
  for setting in SystemCallFilter RestrictAddressFamilies; do
    grep -q "^$setting=" "$unit" || fail "$1 sets no $setting="
  done
  used_by "$log" "$programs" >"$scratch/used"
  [ -s "$scratch/used" ] || fail "$1: the trace shows none of $programs at work"
  allowed_by "$unit" >"$scratch/allowed"
  while read -r call; do
    case "$call" in
      socket:*)
        family=${call#socket:}
        grep -q "^RestrictAddressFamilies=.*\<$family\>" "$unit" ||
          fail "$1: RestrictAddressFamilies= refuses $family, which the programs make sockets of"
        ;;
      *)
        grep -qx "$call" "$scratch/allowed" ||
          fail "$1: SystemCallFilter= refuses $call, which the programs call"
        ;;
    esac
  done <"$scratch/used"
  echo "$1: $(grep -cv '^socket:' "$scratch/used") system calls, all allowed"
}

# The server taking calls itself (its own listener or the socket unit's), and one gvhost
# per connection; the viewer and the door run alike under either.
strace -f -qq -o "$scratch/telnet.log" "$build/bin/host_e2e_test" \
  --gtest_filter='TelnetServer.TwoCallersAtOnceOnTwoNodes:TelnetServer.ACallerAskedForTheirNameBecomesAUserOfTheirOwn:SocketActivation.TheUnitsListeningSocketServesCallers' \
  >"$scratch/telnet.out" 2>&1 || {
  cat "$scratch/telnet.out"
  fail "the telnet calls failed under strace"
}
strace -f -qq -o "$scratch/inetd.log" "$build/bin/host_e2e_test" \
  --gtest_filter='SocketActivation.EachConnectionGetsAnInetdGvhost' >"$scratch/inetd.out" 2>&1 || {
  cat "$scratch/inetd.out"
  fail "the calls of a gvhost per connection failed under strace"
}
check tacboard-telnet.service "$scratch/telnet.log" "gvhost tacshowr gvtacbrd"
check tacboard-telnet-call@.service "$scratch/inetd.log" "gvhost tacshowr gvtacbrd"
check tacboard-telnet-call@.service "$scratch/telnet.log" "tacshowr gvtacbrd"

strace -f -qq -o "$scratch/sweep.log" "$build/bin/sweeper_e2e_test" >"$scratch/sweep.out" 2>&1 || {
  cat "$scratch/sweep.out"
  fail "the sweeps failed under strace"
}
check tacboard-sweep.service "$scratch/sweep.log" tgrsweep

strace -f -qq -o "$scratch/echomail.log" "$build/bin/host_e2e_test" --gtest_filter='EchomailE2e.*' \
  >"$scratch/echomail.out" 2>&1 || {
  cat "$scratch/echomail.out"
  fail "the echomail passes failed under strace"
}
check tacboard-echomail.service "$scratch/echomail.log" gvhost

[ "$failures" = 0 ] || exit 1
