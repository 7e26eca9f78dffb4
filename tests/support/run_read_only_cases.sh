#!/usr/bin/env bash
# The read-only file and directory cases skip themselves for root, who may write anything.
# Under root (as in CI) run them again as an unprivileged user, so they are really tried.
set -euo pipefail
bin=$1
filter='*ReadOnly*'
run=()
if [ "$(id -u)" -eq 0 ]; then
  run=(setpriv --reuid=65534 --regid=65534 --clear-groups env HOME=/tmp)
  if ! "${run[@]}" test -x "$bin/message_e2e_test" -a -x "$bin/gvtacbrd"; then
    echo "not run: $bin is out of an unprivileged user's reach"
    exit 0
  fi
fi
for test in board_test message_test setup_test viewer_test message_e2e_test; do
  out=$(cd /tmp && "${run[@]}" "$bin/$test" --gtest_filter="$filter" 2>&1) || { echo "$out"; exit 1; }
  if grep -q "SKIPPED" <<<"$out"; then echo "$out"; echo "$test: still skipped"; exit 1; fi
  grep -q "PASSED" <<<"$out" || { echo "$out"; exit 1; }
  echo "$test: $(grep -c '^\[       OK \]' <<<"$out") read-only case(s) passed"
done
