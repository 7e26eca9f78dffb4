#!/usr/bin/env bash
# scripts/install-packages.sh on a machine where packages are missing: PATH holds a stub
# of every command scripts/packages.txt names except the missing ones, and stubs of
# id, apt-get, sudo and dpkg-query that record what they are asked to do.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

# make_machine DIR UID MISSING_COMMANDS MISSING_LIBRARIES WITH_SUDO APT_INSTALLS
make_machine() {
  local dir=$1 uid=$2 missing_commands=$3 missing_libraries=$4 with_sudo=$5 apt_installs=$6
  mkdir -p "$dir/bin"
  for tool in sh env grep sed tr cat dirname chmod; do
    ln -s "$(command -v "$tool")" "$dir/bin/$tool"
  done
  grep -v '^#' "$repo/scripts/packages.txt" | while read -r package _ command; do
    [ -n "$package" ] && [ "$command" != - ] || continue
    case " $missing_commands " in *" $command "*) continue ;; esac
    printf '#!/bin/sh\n' >"$dir/bin/$command"
    chmod +x "$dir/bin/$command"
  done
  printf '#!/bin/sh\necho %s\n' "$uid" >"$dir/bin/id"
  # dpkg-query -W -f=FORMAT PACKAGE: installed unless the package is missing and apt-get
  # has not installed it.
  cat >"$dir/bin/dpkg-query" <<STUB
#!/bin/sh
if ! grep -qx "\$3" "$dir/installed"; then
  case " $missing_libraries " in *" \$3 "*) exit 1 ;; esac
fi
echo 'install ok installed'
STUB
  # apt-get records its arguments; "install" puts the missing commands on PATH when the
  # machine's apt-get installs for real.
  cat >"$dir/bin/apt-get" <<STUB
#!/bin/sh
echo "apt-get \$*" >>"$dir/log"
[ "\$1" = install ] && [ "$apt_installs" = yes ] || exit 0
for c in $missing_commands; do printf '#!/bin/sh\n' >"$dir/bin/\$c"; chmod +x "$dir/bin/\$c"; done
shift; for p in "\$@"; do echo "\$p" >>"$dir/installed"; done
STUB
  if [ "$with_sudo" = yes ]; then
    printf '#!/bin/sh\necho "sudo $*" >>"%s/log"\nexec "$@"\n' "$dir" >"$dir/bin/sudo"
  fi
  chmod +x "$dir/bin/"*
  touch "$dir/log" "$dir/installed"
}

# Each case: name | uid | missing commands | missing libraries | sudo | apt-get installs
# | groups | exit status | text in the output | text in the log ("" for an empty log)
cases=(
  "all there|0|||no|yes|build test package|0||"
  "root installs ninja|0|ninja||no|yes|build|0|missing: ninja-build|apt-get install -y -qq ninja-build"
  "root installs a library|0||libgtest-dev|no|yes|test|0|missing: libgtest-dev|apt-get install -y -qq libgtest-dev"
  "only the groups asked for|0|lintian||no|yes|build test|0||"
  "user with sudo|1000|cmake ninja||yes|yes|build|0|missing: cmake ninja-build|sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq cmake ninja-build"
  "user without sudo is told|1000|ninja clang-format||no|yes|build test|1|Install them as root with: apt-get install ninja-build clang-format|"
  "installed but not on PATH|0|ninja||no|no|build|1|Still missing after apt-get|apt-get install -y -qq ninja-build"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name uid commands libraries sudo installs groups status text logged <<<"$entry"
  dir="$scratch/${name// /-}"
  make_machine "$dir" "$uid" "$commands" "$libraries" "$sudo" "$installs"
  set +e
  # shellcheck disable=SC2086
  output=$(PATH="$dir/bin" sh "$repo/scripts/install-packages.sh" $groups 2>&1)
  got=$?
  set -e
  problem=
  [ "$got" -eq "$status" ] || problem="exit status $got, expected $status"
  if [ -n "$text" ]; then
    grep -qF -- "$text" <<<"$output" || problem="$problem; output lacks \"$text\""
  elif [ "$status" -eq 0 ] && [ -n "$output" ]; then
    problem="$problem; printed something although nothing was missing"
  fi
  if [ -n "$logged" ]; then
    grep -qF -- "$logged" "$dir/log" || problem="$problem; apt-get was not run as \"$logged\""
  elif [ -s "$dir/log" ]; then
    problem="$problem; apt-get or sudo ran although it should not: $(cat "$dir/log")"
  fi
  if [ -n "$problem" ]; then
    echo "FAIL $name: $problem"
    echo "$output" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok   $name"
  fi
done
[ "$failures" -eq 0 ]
