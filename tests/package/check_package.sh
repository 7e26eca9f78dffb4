#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds the Debian package, then checks that
# both hold every program and its manual page, that the package's documents and their
# links are whole, and that lintian finds no error, no warning and no missing hardening.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
programs=(gvtacbrd tacshowr gvtacset tgrsweep gvhost)
fail() {
  echo "$*" >&2
  exit 1
}

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for p in "${programs[@]}"; do
  test -x "$scratch/prefix/bin/$p" || fail "missing bin/$p"
  page="$scratch/prefix/share/man/man1/$p.1.gz"
  test -f "$page" || fail "missing man1/$p.1.gz"
  man -l "$page" >/dev/null 2>&1 || fail "bad roff $p.1"
done

(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null)
deb=$(ls "$scratch"/package/*.deb)
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
for p in "${programs[@]}"; do
  test -x "$root/usr/bin/$p" || fail "package lacks usr/bin/$p"
  test -f "$root/usr/share/man/man1/$p.1.gz" || fail "package lacks $p.1.gz"
done
for unit in tacboard-telnet.socket tacboard-telnet.service tacboard-telnet-call.socket \
  tacboard-telnet-call@.service tacboard-sweep.service tacboard-sweep.timer \
  tacboard-echomail.path tacboard-echomail.service; do
  test -f "$root/usr/lib/systemd/system/$unit" || fail "package lacks usr/lib/systemd/system/$unit"
done
# The services' user and directories, made by the maintainer script from the package's
# sysusers and tmpfiles entries; inetd's and xinetd's entries to copy.
for f in usr/lib/sysusers.d/tacboard.conf usr/lib/tmpfiles.d/tacboard.conf \
  usr/share/doc/tacboard/examples/tacboard.inetd usr/share/doc/tacboard/examples/tacboard.xinetd; do
  test -f "$root/$f" || fail "package lacks $f"
done
dpkg-deb -e "$deb" "$scratch/control"
for script in postinst postrm; do
  test -x "$scratch/control/$script" || fail "package has no $script"
done
grep -q 'systemd-sysusers tacboard.conf' "$scratch/control/postinst" ||
  fail "postinst does not make the services' user"
grep -q 'systemd-tmpfiles --create tacboard.conf' "$scratch/control/postinst" ||
  fail "postinst does not make the services' directories"
# Every manual page says how the program ends and shows it at work; the documents it names
# under /usr/share/doc/ are where it says.
for p in "${programs[@]}"; do
  page=$(zcat "$root/usr/share/man/man1/$p.1.gz")
  for section in 'EXIT STATUS' EXAMPLES; do
    grep -q "^\.SH $section\$" <<<"$page" || fail "$p(1) has no $section section"
  done
  while IFS= read -r named; do
    test -e "$root$named" || fail "$p(1) names $named, which the package lacks"
  done < <(grep -o '/usr/share/doc/[^ )]*' <<<"$page" | sed 's/[.,]$//')
done
doc="$root/usr/share/doc/tacboard"
for f in README.md.gz sysop-guide.md.gz gvhost.md.gz copyright changelog.Debian.gz; do
  test -f "$doc/$f" || fail "package lacks usr/share/doc/tacboard/$f"
done
# Every document over 4 kB is gzipped (Debian policy 12.3), the copyright aside, and each
# .gz is whole.
while IFS= read -r big; do
  fail "usr/share/doc/tacboard/$(basename "$big") is over 4 kB and not compressed"
done < <(find "$doc" -type f ! -name '*.gz' ! -name copyright -size +4k)
for packed in "$doc"/*.gz; do
  gzip -t "$packed" || fail "$(basename "$packed") is no whole gzip file"
done
# Every relative link of the installed documents leads to a file in the package.
for page in "$doc"/*.md.gz; do
  while IFS= read -r target; do
    case "$target" in http://* | https://* | mailto:* | '#'*) continue ;; esac
    test -e "$(dirname "$page")/${target%%#*}" ||
      fail "$(basename "$page") links to $target, which the package lacks"
  done < <(zcat "$page" | grep -o '\]([^)]*)' | sed 's/^](//; s/)$//')
done
# The documents the systemd units name are where they say.
for unit in "$root"/usr/lib/systemd/system/*; do
  while IFS= read -r named; do
    test -e "$root$named" || fail "$(basename "$unit") names $named, which the package lacks"
  done < <(grep -o 'file:/usr/share/doc/[^ ]*' "$unit" | sed 's/^file://')
done

command -v lintian >/dev/null || fail "lintian is not installed (scripts/packages.txt lists it)"
report=$(lintian -EvIL +pedantic "$deb" 2>&1)
echo "$report"
if grep -E '^(E|W): |^[A-Z]: tacboard: hardening-' <<<"$report"; then
  fail "lintian: errors, warnings or missing hardening in $(basename "$deb")"
fi
echo "package ok: $(basename "$deb"): lintian reports no errors, no warnings"
