#!/usr/bin/env bash
# Installs the build into a scratch prefix and builds the Debian package, then checks
# that both hold every program and its manual page.
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
programs=(gvtacbrd tacshowr gvtacset tgrsweep gvhost)

cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
for p in "${programs[@]}"; do
  test -x "$scratch/prefix/bin/$p" || { echo "missing bin/$p"; exit 1; }
  test -f "$scratch/prefix/share/man/man1/$p.1" || { echo "missing man1/$p.1"; exit 1; }
  man -l "$scratch/prefix/share/man/man1/$p.1" >/dev/null 2>&1 || { echo "bad roff $p.1"; exit 1; }
done

(cd "$build" && cpack -G DEB -B "$scratch/package" >/dev/null)
deb=$(ls "$scratch"/package/*.deb)
listing=$(dpkg-deb -c "$deb")
for p in "${programs[@]}"; do
  grep -q "usr/bin/$p\$" <<<"$listing" || { echo "package lacks usr/bin/$p"; exit 1; }
  grep -q "usr/share/man/man1/$p.1" <<<"$listing" || { echo "package lacks $p.1"; exit 1; }
done
dpkg-deb -x "$deb" "$scratch/root"
test -x "$scratch/root/usr/bin/gvtacbrd"
echo "package ok: $(basename "$deb")"
