#!/usr/bin/env bash
# The R package against the program and against gstat's krige() on the core
# deck of bench/run.sh (a 500 x 500 grid from 500 data, NCLOSE 16, RADIUS
# 14, ISTAT 1, anisotropic): driftkrig with its report to /dev/null,
# krige_grid() (the call alone, the deck read once) and gstat::krige() with
# the same model, drift (z ~ x + y), nmax 16 and maxdist 14; each on one CPU
# (taskset) and on all (gstat: the nodes split over the CPUs with
# parallel::mclapply, gstat having no threads of its own); the median of
# RUNS runs (gstat: one). The package's floats are checked against GRID.OUT
# once.
#
#   bench/r.sh [RUNS]     (default 5)
#
# Environment: BUILD (build directory, default build-run), JOBS (build jobs,
# default all CPUs), CPU (the CPU of
# the one-CPU runs, default the first this shell may use). Needs R with
# Rcpp, and gstat (r-cran-gstat) for its figures.
set -euo pipefail

runs=${1:-5}
src=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${BUILD:-$src/build-run}")
echo "== building in $build"
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-Release} >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target driftkrig gen_deck >/dev/null
"$src/tests/r/install_package.sh" "$build" "$(ls "$build"/r/driftkrig_*.tar.gz 2>/dev/null ||
  echo "$build/r/driftkrig_$(sed -n 's/^Version: //p' "$src/src/r/DESCRIPTION").tar.gz")" >/dev/null
export R_LIBS=$build/r/library
cpu=${CPU:-$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')}

work=$(mktemp -d "${TMPDIR:-/tmp}/driftkrig-rbench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/gen_deck" grid 500 500 500 12345 14 >"$work/core.dat"

median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
now() { date +%s.%N; }
program() {
  local times=()
  for ((i = 0; i < runs; i++)); do
    rm -f "$work/GRID.OUT"
    local t0 t1
    t0=$(now)
    (cd "$work" && $1 "$build/driftkrig" core.dat >/dev/null)
    t1=$(now)
    times+=("$(echo "$t1 - $t0" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | median
}
p1=$(program "taskset -c $cpu")
pn=$(program "")

Rscript --vanilla - "$work" <<'R'
work <- commandArgs(TRUE)[1]
suppressMessages(library(driftkrig))
deck <- read_deck(file.path(work, "core.dat"))
r <- krige_grid(deck$x, deck$y, deck$value, deck$variogram, deck$grid, drift = deck$drift,
                nclose = deck$nclose, radius = deck$radius)
est <- t(r$estimate); k <- which(!is.na(est)) - 1; nc <- ncol(r$estimate)
rec <- report_grid_records(k %/% nc + 1, k %% nc + 1, r$y[k %/% nc + 1], r$x[k %% nc + 1],
                           as.vector(est)[k + 1], as.vector(t(r$variance))[k + 1])
grid_out <- readBin(file.path(work, "GRID.OUT"), "raw", file.size(file.path(work, "GRID.OUT")))
stopifnot(identical(rec, grid_out))
cat("krige_grid()'s floats give GRID.OUT byte for byte\n")
R
k1=$(taskset -c "$cpu" Rscript --vanilla -e "
suppressMessages(library(driftkrig)); d <- read_deck('$work/core.dat')
t <- vapply(1:$runs, function(i) system.time(krige_grid(d\$x, d\$y, d\$value, d\$variogram,
  d\$grid, drift = d\$drift, nclose = d\$nclose, radius = d\$radius, threads = 1))[['elapsed']], 0)
cat(median(t))")
kn=$(Rscript --vanilla -e "
suppressMessages(library(driftkrig)); d <- read_deck('$work/core.dat')
t <- vapply(1:$runs, function(i) system.time(krige_grid(d\$x, d\$y, d\$value, d\$variogram,
  d\$grid, drift = d\$drift, nclose = d\$nclose, radius = d\$radius))[['elapsed']], 0)
cat(median(t))")
echo "driftkrig (report to /dev/null)  one CPU ${p1} s   all $(nproc) CPUs ${pn} s"
echo "krige_grid() call                one CPU ${k1} s   all CPUs ${kn} s"
printf 'krige_grid / driftkrig          one CPU %.2f        all CPUs %.2f\n' \
  "$(echo "$k1 / $p1" | bc -l)" "$(echo "$kn / $pn" | bc -l)"

if ! Rscript -e 'quit(status = !requireNamespace("gstat", quietly = TRUE))' 2>/dev/null; then
  echo "gstat not installed (r-cran-gstat): its figures are left out"
  exit 0
fi
gstat_run() {
  $1 Rscript --vanilla -e "
suppressMessages({library(driftkrig); library(gstat)})
d <- read_deck('$work/core.dat'); v <- unclass(d\$variogram); n <- dk_grid_nodes(d\$grid)
data <- data.frame(x = d\$x, y = d\$y, z = d\$value)
nodes <- expand.grid(x = n\$x, y = n\$y)
# RANGE along ANGLE (counterclockwise from x); across it RANGE / sqrt(RATIO).
m <- vgm(psill = v[['sill']] - v[['nugget']], model = 'Sph', range = v[['range']],
         nugget = v[['nugget']], anis = c(90 - v[['angle']], 1 / sqrt(v[['ratio']])))
f <- if (d\$drift == 0) z ~ 1 else if (d\$drift == 1) z ~ x + y else z ~ x + y + I(x^2) + I(x*y) + I(y^2)
part <- function(i) krige(f, ~x + y, data, nodes[i, ], model = m, nmax = d\$nclose,
                          maxdist = d\$radius, debug.level = 0)
cores <- $2
t <- system.time({
  if (cores == 1) part(seq_len(nrow(nodes))) else
    parallel::mclapply(split(seq_len(nrow(nodes)), cut(seq_len(nrow(nodes)), cores)), part,
                       mc.cores = cores)
})[['elapsed']]
cat(t)"
}
g1=$(gstat_run "taskset -c $cpu" 1)
gn=$(gstat_run "" "$(nproc)")
echo "gstat::krige()                   one CPU ${g1} s   all CPUs ${gn} s"
printf 'gstat / krige_grid              one CPU %.1f        all CPUs %.1f\n' \
  "$(echo "$g1 / $k1" | bc -l)" "$(echo "$gn / $kn" | bc -l)"
