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
echo "installed $tarball into $build/r/library"
