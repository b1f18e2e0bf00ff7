#!/usr/bin/env bash
# driftkrig-export on a 4000 x 4000 grid: the run's GRID.OUT (about 1.5 GB)
# to a GeoTIFF, a CSV and a PNG, each a process of its own, with wall time and
# peak RSS; the GeoTIFF's pixels are checked against GRID.OUT's node count.
#
#   bench/export.sh [RUNS]    RUNS: runs per figure, the median is shown (default 3)
#
# Environment: BUILD (build directory, default build-run in the source tree),
# TMPDIR (where the deck and outputs go; about 2.5 GB free).
#
# Needs bash, coreutils, GNU time (/usr/bin/time, Debian package "time") and
# gdalinfo (Debian package "gdal-bin").
set -euo pipefail

runs=${1:-3}
src=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$src/build-run}

for tool in /usr/bin/time gdalinfo cmake; do
  command -v "$tool" >/dev/null || { echo "export.sh: $tool is missing" >&2; exit 1; }
done

echo "== building in $build (Release)"
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDRIFTKRIG_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target driftkrig driftkrig-export gen_deck >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/driftkrig-export-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
echo "== GRID.OUT of a 4000 x 4000 grid from 500 data in $work"
"$build/gen_deck" grid 500 4000 4000 >grid4000.dat
"$build/driftkrig" grid4000.dat >/dev/null
records=$(($(wc -l <GRID.OUT) / 2))
printf '   GRID.OUT: %d bytes, %d records\n' "$(stat -c %s GRID.OUT)" "$records"

# one OUTPUT: export GRID.OUT to OUTPUT $runs times; sets t_med (median wall
# seconds) and rss_max (largest peak RSS in KiB).
one() {
  local out=$1 times=() rss=0 i t0 t1 r
  for ((i = 0; i < runs; i++)); do
    rm -f "$out"
    t0=$(date +%s%N)
    /usr/bin/time -f %M -o rss.txt "$build/driftkrig-export" grid4000.dat GRID.OUT "$out"
    t1=$(date +%s%N)
    times+=("$(((t1 - t0) / 1000000))")
    r=$(tail -n 1 rss.txt)
    ((r > rss)) && rss=$r
  done
  t_med=$(printf '%s\n' "${times[@]}" | sort -n |
    awk '{v[NR] = $1} END {m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f", m / 1000}')
  rss_max=$rss
  printf '   %-12s %3d run(s)  median %7.3f s  peak RSS %7d KiB  %12d bytes\n' \
    "$out" "$runs" "$t_med" "$rss_max" "$(stat -c %s "$out")"
}

echo "== exports"
one grid.tif; tif_t=$t_med; tif_rss=$rss_max
one grid.csv; csv_t=$t_med; csv_rss=$rss_max
one grid.png; png_t=$t_med; png_rss=$rss_max

# The same command on a 4 x 5 grid: what the process takes whatever the grid
# (the program, GDAL and its drivers loaded).
mkdir small
(cd small && "$build/gen_deck" grid 500 4 5 >small.dat && "$build/driftkrig" small.dat >/dev/null &&
  /usr/bin/time -f %M -o ../rss.txt "$build/driftkrig-export" small.dat GRID.OUT small.tif)
base_rss=$(tail -n 1 rss.txt)

# A sparse GRID.OUT of a wide grid: 20 records of a 1 x 10^8 grid, to CSV.
# Memory must not grow with NCOL. With DX = 2 and XRIGHT = 2e8 node c lies
# at x = 2c - 1, exact in a float and printed in the fixed form below 10^7.
mkdir sparse
(cd sparse &&
  printf '2\n0.1 3.0 60.0 0.0 1.0\n8 12.0\n0\n1 100000000 1.0 200000000.0 1.0 2.0\n1 0.5 1\n' >wide.dat &&
  awk 'BEGIN { for (i = 0; i < 20; i++) { c = 1 + i * 200000
    printf " %11d%12d%16s%16s%16s\r\n%16s\r\n", 1, c, "5.000000E-01", sprintf("%d.000000", 2 * c - 1),
      "1.500000", "2.500000E-01" } }' >GRID.OUT &&
  t0=$(date +%s%N) &&
  /usr/bin/time -f %M -o ../rss.txt "$build/driftkrig-export" wide.dat GRID.OUT wide.csv &&
  t1=$(date +%s%N) && echo "$(((t1 - t0) / 1000000))" >../sparse_ms.txt &&
  [ "$(wc -l <wide.csv)" -eq 21 ])
sparse_rss=$(tail -n 1 rss.txt)
sparse_t=$(awk '{printf "%.3f", $1 / 1000}' sparse_ms.txt)

# Every record a valid pixel of band 1, every other pixel NODATA.
valid=$(gdalinfo -stats grid.tif | sed -n 's/.*STATISTICS_VALID_PERCENT=//p' | head -n 1)
rm -f grid.tif.aux.xml
raster_mib=$((4000 * 4000 * 2 * 4 / 1048576))

mib() { echo "$(($1 / 1024)) MiB"; }
echo
echo "== summary (medians of $runs runs; raster: $raster_mib MiB of float32 pixels)"
printf '%-36s %10s %12s\n' "GRID.OUT of 4000 x 4000 to" "wall" "peak RSS"
printf '%-36s %10s %12s\n' "GeoTIFF (aim: a few s, < raster)" "${tif_t} s" "$(mib "$tif_rss")"
printf '%-36s %10s %12s\n' "CSV" "${csv_t} s" "$(mib "$csv_rss")"
printf '%-36s %10s %12s\n' "PNG" "${png_t} s" "$(mib "$png_rss")"
printf '%-36s %10s %12s\n' "GeoTIFF of a 4 x 5 grid (baseline)" "" "$(mib "$base_rss")"
printf '%-36s %10s %12s\n' "CSV, 20 records of 1 x 10^8 (~base)" "${sparse_t} s" "$(mib "$sparse_rss")"
printf 'GeoTIFF valid pixels: %s%% (records: %d of 16000000)\n' "$valid" "$records"
