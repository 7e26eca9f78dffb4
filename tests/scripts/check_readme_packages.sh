#!/usr/bin/env bash
# The README's list of the packages that build the programs is scripts/packages.txt's, so
# a sysop who installs them by hand from the README can build.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
listed=$(grep -v '^#' "$repo/scripts/packages.txt" | awk '$2 == "build" { print $1 }' | sort)
# The README names them in one code span followed by "build the programs".
named=$(tr '\n' ' ' <"$repo/README.md" | grep -o '`[^`]*` build the programs' |
  sed 's/^`\([^`]*\)`.*/\1/' | tr -s ' ' '\n' | grep -v '^$' | sort)
if [ -z "$named" ]; then
  echo "FAIL: README.md has no list of the packages that \"build the programs\"" >&2
  exit 1
fi
if [ "$listed" != "$named" ]; then
  echo "FAIL: README.md's build packages differ from scripts/packages.txt's:" >&2
  diff <(echo "$listed") <(echo "$named") >&2 || true
  exit 1
fi
echo "README build packages: as scripts/packages.txt lists them"
