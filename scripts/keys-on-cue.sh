# shellcheck shell=bash
# Sourced by the scripts that walk a call as a person would: they read the screen, then
# press keys.

# feed SCREEN WAIT|KEYS...: for each pair, waits (up to 30 s) until WAIT is on the screen
# (what SCREEN got since the last keys), then types KEYS (\r is Enter), as a person
# reads and then presses; a little after the last, the line stays open for the end.
feed() {
  local screen=$1 pair wait keys seen=0 tries
  shift
  for pair in "$@"; do
    wait=${pair%%|*}
    keys=${pair#*|}
    tries=0
    until tail -c +$((seen + 1)) "$screen" 2>/dev/null | grep -qF -- "$wait"; do
      tries=$((tries + 1))
      [ "$tries" -lt 150 ] || {
        echo "FAIL: \"$wait\" never came" >&2
        return 0
      }
      sleep 0.2
    done
    seen=$(stat -c %s "$screen")
    sleep 0.3
    printf '%b' "$keys"
  done
  sleep 3
}
