#!/usr/bin/env bash
# The Debian packages of a build: made with cpack, their names, versions,
# dependencies, descriptions and contents checked (lintian too, where it is
# installed), unpacked with dpkg -x into a temporary root, and the commands
# run from there: each companion's --version, and the example decks, whose
# report and GRID.OUT must be the build's own byte for byte; the Python
# module imported from there.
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
all=("$tmp"/pkg/*.deb)
for d in "${all[@]}"; do
  name=$(dpkg-deb -f "$d" Package)
  [ "$(dpkg-deb -f "$d" Version)" = "$version" ] || fail "$name: version is not $version"
  grep -q libc6 <<<"$(dpkg-deb -f "$d" Depends)" || fail "$name: no dependencies from the linked libraries"
  # The long description: each line indented by one space only.
  dpkg-deb -f "$d" Description | sed 1d | grep -q '^  ' && fail "$name: description lines indented twice"
  # Listed once: grep -q ending a pipe early would fail it (pipefail).
  files=$(dpkg-deb -c "$d")
  grep -q "/usr/share/doc/$name/copyright\$" <<<"$files" || fail "$name: no copyright file"
  ! grep -E '/man/man1/[^ ]*\.1$' <<<"$files" || fail "$name: man pages not gzipped"
  dpkg -x "$d" "$tmp/root"
done
if command -v lintian >/dev/null; then
  lintian --fail-on error "${all[@]}" >"$tmp/lintian.log" 2>&1 ||
    { grep -v 'root privileges' "$tmp/lintian.log" >&2; fail "lintian reports errors"; }
fi
bin=$tmp/root/usr/bin
man=$tmp/root/usr/share/man/man1

# What was built is packaged, each command with its man page.
for cmd in driftkrig driftkrig-export driftkrig-variogram driftkrig-deck driftkrig-mpi; do
  [ -x "$build/$cmd" ] || continue
  [ -x "$bin/$cmd" ] || fail "$cmd was built but is not in a package"
  [ -f "$man/$cmd.1.gz" ] || fail "$cmd.1.gz is not in the package"
  if [ "$cmd" != driftkrig ] && [ "$cmd" != driftkrig-mpi ]; then
    [ "$("$bin/$cmd" --version)" = "$cmd (driftkrig) $version" ] ||
      fail "$cmd --version does not print $version"
  fi
done
main_files=$(dpkg-deb -c "$deb")
grep -q 'bin/driftkrig-mpi$' <<<"$main_files" && fail "driftkrig-mpi is in the driftkrig package"

# The module: in python3-driftkrig, where Debian's python3 looks, with
# python3 and NumPy among its dependencies.
module=$(ls "$build"/python/driftkrig/_core*.so 2>/dev/null || true)
if [ -n "$module" ]; then
  pydeb=("$tmp"/pkg/python3-driftkrig_"$version"_*.deb)
  [ -f "${pydeb[0]}" ] || fail "the module was built but there is no python3-driftkrig package"
  deps=$(dpkg-deb -f "${pydeb[0]}" Depends)
  for want in python3 python3-numpy; do
    grep -qE "(^|, )$want( |,|\$)" <<<"$deps" || fail "python3-driftkrig does not depend on $want"
  done
  dist=$tmp/root/usr/lib/python3/dist-packages
  # A sanitized build's module needs the sanitizers' runtimes preloaded.
  preload=()
  [ -n "${DK_PYTHON_PRELOAD:-}" ] && preload=(env "LD_PRELOAD=$DK_PYTHON_PRELOAD" ASAN_OPTIONS=detect_leaks=0)
  [ "$(cd "$tmp" && PYTHONPATH=$dist "${preload[@]}" /usr/bin/python3 -c 'import driftkrig; print(driftkrig.__version__, driftkrig.__file__)')" = \
    "$version $dist/driftkrig/__init__.py" ] || fail "the packaged module does not import"
  grep -q '__init__.py' <<<"$main_files" && fail "the module is in the driftkrig package"
fi

for deck in grid.dat cv.dat; do
  mkdir -p "$tmp/packaged-$deck" "$tmp/built-$deck"
  (cd "$tmp/packaged-$deck" && "$bin/driftkrig" "$src/examples/$deck" >report.txt)
  (cd "$tmp/built-$deck" && "$build/driftkrig" "$src/examples/$deck" >report.txt)
  diff -r "$tmp/packaged-$deck" "$tmp/built-$deck" >/dev/null ||
    fail "the packaged driftkrig runs $deck otherwise than the build's"
done
echo "check_deb: $(cd "$tmp/pkg" && ls -- *.deb | tr '\n' ' ')hold $(ls "$bin" | tr '\n' ' ')and run the examples"
