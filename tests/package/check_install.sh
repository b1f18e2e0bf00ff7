#!/usr/bin/env bash
# `cmake --install` of a build that holds only what scripts/example builds
# (the four commands): it must install those and their man pages, and leave
# out what was configured but not built (the Python module, the MPI program)
# without failing. The build's install scripts are copied beside the four
# commands, pointed at the copy, and run into a temporary prefix.
# Usage: check_install.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

copy=$tmp/build
(cd "$build" && find . -name cmake_install.cmake) | while read -r f; do
  mkdir -p "$copy/$(dirname "$f")"
  sed "s|$build|$copy|g" "$build/$f" >"$copy/$f"
done
commands=()
for cmd in driftkrig driftkrig-deck driftkrig-variogram driftkrig-export; do
  [ -x "$build/$cmd" ] || continue
  cp "$build/$cmd" "$copy/"
  commands+=("$cmd")
done
[ -f "$build/changelog" ] && cp "$build/changelog" "$copy/"

cmake --install "$copy" --prefix "$tmp/root" >"$tmp/install.log" 2>&1 ||
  { cat "$tmp/install.log" >&2; fail "cmake --install failed on the example's build"; }
for cmd in "${commands[@]}"; do
  [ -x "$tmp/root/bin/$cmd" ] || fail "$cmd was built but not installed"
  [ -f "$tmp/root/share/man/man1/$cmd.1.gz" ] || fail "$cmd.1.gz not installed"
  gzip -t "$tmp/root/share/man/man1/$cmd.1.gz" || fail "$cmd.1.gz is not gzip"
done
[ ! -e "$tmp/root/bin/driftkrig-mpi" ] || fail "driftkrig-mpi installed but not built"
[ -z "$(find "$tmp/root" -name "driftkrig-mpi.1*")" ] || fail "driftkrig-mpi's man page without the program"
[ -z "$(find "$tmp/root" -path "*driftkrig/__init__.py")" ] || fail "the Python package without its module"
[ ! -e "$tmp/root/share/doc/python3-driftkrig" ] && [ ! -e "$tmp/root/share/doc/driftkrig-mpi" ] ||
  fail "the documents of a package that was not built"
[ -f "$tmp/root/share/doc/driftkrig/copyright" ] || fail "no copyright file"
"$tmp/root/bin/driftkrig" </dev/null >/dev/null 2>&1 || true
echo "check_install: installed ${commands[*]} and their man pages, nothing that was not built"
