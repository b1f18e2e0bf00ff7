#!/usr/bin/env bash
# The Python module against the program on the core deck of bench/run.sh (a
# 500 x 500 grid from 500 data, NCLOSE 16, RADIUS 14, ISTAT 1): the
# program with its report to /dev/null (GRID.OUT written, as always), the
# module as a whole process (start, import, read_deck, krige_grid) and the
# krige_grid call alone; all CPUs; the median of RUNS runs; the module's
# floats checked against GRID.OUT once.
#
#   bench/python.sh [RUNS]    (default 7)
#
# Environment: BUILD (build directory, default build-run), JOBS (build
# jobs, default all CPUs), PYTHON (a
# Python with NumPy; default the one CMake chooses).
set -euo pipefail

runs=${1:-7}
src=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$src/build-run}
echo "== building in $build (Release)"
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDRIFTKRIG_TESTS=OFF \
  ${PYTHON:+-DPython3_EXECUTABLE=$PYTHON} >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target driftkrig gen_deck driftkrig_python >/dev/null
python=${PYTHON:-$(sed -n 's/^Python3_EXECUTABLE:[A-Z]*=//p' "$build/CMakeCache.txt")}
export PYTHONPATH=$build/python

work=$(mktemp -d "${TMPDIR:-/tmp}/driftkrig-pybench.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/gen_deck" grid 500 500 500 12345 14 >"$work/core.dat"

median() { sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
now() { date +%s.%N; }

program_times=() module_times=()
for ((i = 0; i < runs; i++)); do
  rm -f "$work/GRID.OUT"
  t0=$(now)
  (cd "$work" && "$build/driftkrig" core.dat >/dev/null)
  t1=$(now)
  program_times+=("$(echo "$t1 - $t0" | bc -l)")
  t0=$(now)
  "$python" -c "import driftkrig; driftkrig.read_deck('$work/core.dat').run()"
  t1=$(now)
  module_times+=("$(echo "$t1 - $t0" | bc -l)")
done
call=$("$python" - "$work/core.dat" "$runs" <<'PY'
import statistics, sys, time
import driftkrig
deck = driftkrig.read_deck(sys.argv[1])
times = []
for _ in range(int(sys.argv[2])):
    t0 = time.perf_counter()
    r = deck.run()
    times.append(time.perf_counter() - t0)
print(statistics.median(times))
PY
)
"$python" - "$work/core.dat" "$work/GRID.OUT" <<'PY'
import sys
import numpy as np
import driftkrig
from driftkrig import _fields
deck = driftkrig.read_deck(sys.argv[1])
r = deck.run()
g = deck.grid
ys, xs = g.y, g.x
out = b"".join(_fields.grid_record(i + 1, j + 1, ys[i], xs[j], r.estimate[i, j], r.variance[i, j])
               for i, j in zip(*np.nonzero(~np.isnan(r.estimate))))
assert out == open(sys.argv[2], "rb").read(), "the module's floats differ from GRID.OUT"
PY
p=$(printf '%s\n' "${program_times[@]}" | median)
m=$(printf '%s\n' "${module_times[@]}" | median)
printf 'program (report to /dev/null):      %.3f s\n' "$p"
printf 'module, whole process:              %.3f s  (%.2f x the program)\n' "$m" "$(echo "$m / $p" | bc -l)"
printf 'module, krige_grid call:            %.3f s  (%.2f x the program)\n' "$call" "$(echo "$call / $p" | bc -l)"
echo "the module's floats give GRID.OUT byte for byte"
