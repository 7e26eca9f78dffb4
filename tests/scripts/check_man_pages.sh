#!/usr/bin/env bash
# Every option a program's --help names (gvhost's: the --help of each of its commands too)
# is in that program's manual page; each page's sections stand in the order of
# man-pages(7), and each page has a FILES section.
set -euo pipefail
bin=$1
repo=$(cd "$(dirname "$0")/../.." && pwd)
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# The page's roff source as plain words: \- becomes -, font changes and \& go.
page_text() {
  sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\f(..//g' -e 's/\\&//g' "$1"
}

# The options a usage text names: every -x and --word of it.
options_of() {
  grep -oE '(^|[^A-Za-z0-9-])--?[A-Za-z0-9][A-Za-z0-9-]*' | sed -E 's/^[^-]*//' |
    grep -vE '^-[0-9]' | sort -u
}

# The sections of man-pages(7), in its order. DIAGNOSTICS, a command's traditional
# heading for its messages, stands where ERRORS does.
order=(NAME SYNOPSIS CONFIGURATION DESCRIPTION OPTIONS 'EXIT STATUS' 'RETURN VALUE' ERRORS
  DIAGNOSTICS ENVIRONMENT FILES VERSIONS ATTRIBUTES STANDARDS NOTES CAVEATS BUGS EXAMPLES
  AUTHORS 'REPORTING BUGS' COPYRIGHT 'SEE ALSO')
rank_of() {
  local i
  for i in "${!order[@]}"; do
    [ "${order[$i]}" = "$1" ] && echo "$i" && return
  done
  echo -1
}

for program in gvtacbrd tacshowr gvtacset tgrsweep gvhost; do
  page=$repo/docs/man/$program.1
  text=$(page_text "$page")
  help=$("$bin/$program" --help)
  if [ "$program" = gvhost ]; then
    while read -r command; do
      help+=$'\n'$("$bin/gvhost" "$command" --help)
    done < <(grep -oE '^  gvhost [a-z]+' <<<"$help" | awk '{print $2}' | sort -u)
  fi
  while read -r option; do
    grep -qE -- "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|\$)" <<<"$text" ||
      fail "$program(1) lacks $option, which its --help names"
  done < <(options_of <<<"$help")

  last=-1
  last_name=
  while read -r section; do
    rank=$(rank_of "$section")
    if [ "$rank" -lt 0 ]; then
      fail "$program(1): section $section is none of man-pages(7)"
    elif [ "$rank" -le "$last" ]; then
      fail "$program(1): section $section stands after $last_name"
    else
      last=$rank
      last_name=$section
    fi
  done < <(sed -n 's/^\.SH "\{0,1\}\([^"]*\)"\{0,1\}$/\1/p' "$page")
  grep -q '^\.SH FILES$' "$page" || fail "$program(1) has no FILES section"
done

[ "$failures" = 0 ] || exit 1
echo "manual pages ok: every option of --help, sections in order, FILES in each"
