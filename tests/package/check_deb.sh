#!/usr/bin/env bash
# The Debian package of a build: made with cpack, its name, version and
# contents checked, unpacked with dpkg -x into a temporary root, and the
# commands run from there: each companion's --version, and the example decks,
# whose report and GRID.OUT must be the build's own byte for byte.
# Usage: check_deb.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
src=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "check_deb: $*" >&2; exit 1; }

version=$(sed -n 's/^project(driftkrig VERSION \([0-9.]*\).*/\1/p' "$src/CMakeLists.txt")
cpack -G DEB -B "$tmp/pkg" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack failed"; }
debs=("$tmp"/pkg/driftkrig_"$version"_*.deb)
[ -f "${debs[0]}" ] || fail "no driftkrig_${version}_*.deb in $(ls "$tmp/pkg")"
deb=${debs[0]}
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "no dependencies from the linked libraries"
dpkg -x "$deb" "$tmp/root"
bin=$tmp/root/usr/bin
man=$tmp/root/usr/share/man/man1

# What was built is packaged, each command with its man page.
for cmd in driftkrig driftkrig-export driftkrig-variogram driftkrig-deck; do
  [ -x "$build/$cmd" ] || continue
  [ -x "$bin/$cmd" ] || fail "$cmd was built but is not in the package"
  [ -f "$man/$cmd.1" ] || fail "$cmd.1 is not in the package"
  if [ "$cmd" != driftkrig ]; then
    [ "$("$bin/$cmd" --version)" = "$cmd (driftkrig) $version" ] ||
      fail "$cmd --version does not print $version"
  fi
done

for deck in grid.dat cv.dat; do
  mkdir -p "$tmp/packaged-$deck" "$tmp/built-$deck"
  (cd "$tmp/packaged-$deck" && "$bin/driftkrig" "$src/examples/$deck" >report.txt)
  (cd "$tmp/built-$deck" && "$build/driftkrig" "$src/examples/$deck" >report.txt)
  diff -r "$tmp/packaged-$deck" "$tmp/built-$deck" >/dev/null ||
    fail "the packaged driftkrig runs $deck otherwise than the build's"
done
echo "check_deb: $(basename "$deb") holds $(ls "$bin" | tr '\n' ' ')and runs the examples"
