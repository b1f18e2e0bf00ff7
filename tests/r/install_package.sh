#!/bin/sh
# Makes the R source package and installs it into the build tree's library
# (BUILD/r/library), once for the testthat suite.
set -e
build=$1
tarball=$2
cmake --build "$build" --target r-package
mkdir -p "$build/r/library"
MAKEFLAGS="-j${DK_R_JOBS:-2}" R CMD INSTALL --no-test-load --library="$build/r/library" "$tarball" \
  > "$build/r/install.log" 2>&1 || { tail -40 "$build/r/install.log"; exit 1; }
# Every compilation with the engine's flags last, none with flags that
# change its floats.
log=$build/r/install.log
compiles=$(grep -c -- ' -c ' "$log")
exact=$(grep -- ' -c ' "$log" | grep -c -- '-ffp-contract=off -fno-fast-math -c ')
if [ "$compiles" -eq 0 ] || [ "$exact" -ne "$compiles" ]; then
  echo "$exact of $compiles compilations end with -ffp-contract=off -fno-fast-math (see $log)"
  exit 1
fi
if grep -- ' -c ' "$log" | grep -qE -- '-ffast-math|-Ofast|-march=native|-mfma|-ffp-contract=fast'; then
  echo "a compilation has flags that change the engine's floats (see $log)"
  exit 1
fi
echo "installed $tarball into $build/r/library ($compiles compilations, all with the engine's flags)"
