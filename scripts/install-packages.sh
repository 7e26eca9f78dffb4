#!/bin/sh
# Makes sure the Debian packages that scripts/packages.txt lists for the named groups
# (build, test, package) are there. Missing ones are installed with apt-get when this
# runs as root, through sudo when that is at hand; otherwise their names are printed
# with the command that installs them, and the script fails.
#   scripts/install-packages.sh build test package
set -eu

list="$(dirname "$0")/packages.txt"
if [ $# -eq 0 ]; then
  echo "usage: $0 GROUP... (build, test, package)" >&2
  exit 2
fi

# A package counts as there when its command is on PATH, or, for a library, when dpkg
# has it installed.
missing_packages() {
  grep -v '^#' "$list" | while read -r package group command; do
    [ -n "$package" ] || continue
    for wanted in "$@"; do
      [ "$group" = "$wanted" ] || continue
      if [ "$command" = - ]; then
        dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' ||
          echo "$package"
      else
        command -v "$command" >/dev/null 2>&1 || echo "$package"
      fi
    done
  done
}

missing=$(missing_packages "$@" | tr '\n' ' ')
missing=${missing% }
[ -n "$missing" ] || exit 0

echo "Tacboard needs these Debian packages, which are missing: $missing"
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
  run_as_root=
elif command -v sudo >/dev/null 2>&1 && command -v apt-get >/dev/null 2>&1; then
  run_as_root=sudo
else
  echo "Install them as root with: apt-get install $missing" >&2
  exit 1
fi
echo "Installing them with ${run_as_root:+sudo }apt-get..."
# shellcheck disable=SC2086
if ! $run_as_root env DEBIAN_FRONTEND=noninteractive apt-get update -qq ||
  ! $run_as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing; then
  echo "apt-get could not install them; install them by hand: apt-get install $missing" >&2
  exit 1
fi

still=$(missing_packages "$@" | tr '\n' ' ')
still=${still% }
if [ -n "$still" ]; then
  echo "Still missing after apt-get (a command not on PATH: $PATH): $still" >&2
  exit 1
fi
