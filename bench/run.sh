#!/usr/bin/env bash
# Whole-run timings of the fast engine against the plain one (full scan, one
# thread), each run a process of its own; every pair of runs that both
# engines make is compared byte for byte.
#
#   bench/run.sh [RUNS]       RUNS: runs per figure, the median is shown
#                             (default 5; the plain 10^5 cross-validation,
#                             minutes long, runs once)
#
# Environment: BUILD (build directory, default build-run in the source
# tree), TMPDIR (where the decks and outputs go; about 1.5 GB free for the
# 4000 x 4000 grid's GRID.OUT), SECTIONS (which figures: any of "core",
# "grid", "big", "cv", "mpi"; default all), CPU (the CPU of the one-CPU runs;
# default the first this shell may use), BEFORE (another driftkrig binary, for
# instance an older build, timed on one CPU beside the fast engine on the
# "core" deck and compared with it byte for byte).
#
# Sections: core, the cost per node of one CPU: a 500 x 500 grid from 500
# data, NCLOSE 16, RADIUS 14, ISTAT 1 (plain engine, fast engine on one CPU
# and on all); core36, the same for 36 unknowns: a 300 x 300 grid from 500
# data, NCLOSE 30, ISTAT 2, the default radius; core36full, every node's
# system of 36 unknowns: a 300 x 300 grid over 500 data spread over a
# 100 x 100 square, RADIUS 20 (about 60 data within it), NCLOSE 30, ISTAT 2;
# grid, a 1000 x 1000 grid from
# 500 data; big, the 4000 x 4000 grid's time and peak memory; cv,
# cross-validation of 10^4 and 10^5 data; mpi, driftkrig-mpi on the 1000 x
# 1000 grid deck with 1, 2, 4, 8 and 14 ranks of one thread each (mpirun
# --bind-to core) against one driftkrig of as many threads, report to
# /dev/null, GRID.OUT compared with cmp; on a deck whose cost varies
# across the grid (its upper half without data); the start of a job alone;
# and 14 ranks on a 3000 x 3000 grid.
#
# Needs bash, coreutils, util-linux (taskset) and GNU time (/usr/bin/time,
# Debian package "time").
set -euo pipefail

runs=${1:-5}
src=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$src/build-run}
sections=${SECTIONS:-core core36 core36full grid big cv mpi}
want() { [[ " $sections " == *" $1 "* ]]; }
if [ -n "${BEFORE:-}" ] && [ ! -x "$BEFORE" ]; then
  echo "run.sh: BEFORE=$BEFORE is not an executable" >&2
  exit 1
fi
# The runs happen in directories of their own: a relative BEFORE is taken
# from where run.sh was started.
if [ -n "${BEFORE:-}" ]; then BEFORE=$(realpath "$BEFORE"); fi

if [ ! -x /usr/bin/time ]; then
  echo "run.sh: /usr/bin/time is missing; install it with: apt-get install time" >&2
  exit 1
fi
for tool in cmake taskset nproc; do
  command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing" >&2; exit 1; }
done

echo "== building in $build (Release)"
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=Release -DDRIFTKRIG_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target driftkrig driftkrig_plain gen_deck >/dev/null
if want mpi; then
  cmake --build "$build" -j "$(nproc)" --target driftkrig-mpi >/dev/null 2>&1 || {
    echo "run.sh: driftkrig-mpi is not built here (MPI missing?); leave out section mpi" >&2
    exit 1
  }
fi
fast=$build/driftkrig
plain=$build/driftkrig_plain

work=$(mktemp -d "${TMPDIR:-/tmp}/driftkrig-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
cores=$(nproc)  # the CPUs this process may use, as the program counts them
first_cpu=${CPU:-$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')}

echo "== decks in $work"
# The core deck: 500 data in a square sized so that RADIUS 14 holds about 30.
want core && "$build/gen_deck" grid 500 500 500 12345 14 >"$work/core.dat"
# 36 unknowns: NCLOSE (line 3) 30 and ISTAT (line 4) 2.
want core36 && "$build/gen_deck" grid 500 300 300 | sed '3s/^16 /30 /; 4s/^1$/2/' >"$work/core36.dat"
# Every system full: 500 data in a 100 x 100 square (the radius given to
# the generator sizes the square), RADIUS 20, NCLOSE 30, ISTAT 2.
want core36full && "$build/gen_deck" grid 500 300 300 12345 13.81976 |
  sed '3s/.*/30 20.0/; 4s/^1$/2/' >"$work/core36full.dat"
{ want grid || want mpi; } && "$build/gen_deck" grid 500 1000 1000 >"$work/grid1000.dat"
# The same data under a grid twice as tall: its upper half, first in the
# output, has no data near and costs next to nothing.
want mpi && awk 'NR == 5 { $3 *= 2; $5 *= 2 } { print }' "$work/grid1000.dat" >"$work/uneven.dat"
# A job's start alone (MPI, every rank reading the deck): one node.
want mpi && awk 'NR == 5 { $1 = 1; $2 = 1 } { print }' "$work/grid1000.dat" >"$work/start.dat"
want mpi && "$build/gen_deck" grid 500 3000 3000 >"$work/grid3000.dat"
want big && "$build/gen_deck" grid 500 4000 4000 >"$work/grid4000.dat"
if want cv; then
  "$build/gen_deck" cv 10000 >"$work/cv1e4.dat"
  "$build/gen_deck" cv 100000 >"$work/cv1e5.dat"
fi

# one NAME N KEEP CMD...: run CMD N times in a fresh directory under $work
# (GRID.OUT is created new each time), stdout to $work/NAME.out (or
# /dev/null when KEEP is "drop", GRID.OUT then deleted). Sets t_med (median
# wall seconds) and rss_max (largest peak RSS in KiB).
one() {
  local name=$1 n=$2 keep=$3
  shift 3
  local dir=$work/$name times=() rss=0 i t0 t1 r
  for ((i = 0; i < n; i++)); do
    rm -rf "$dir"
    mkdir "$dir"
    local out=$work/$name.out
    [ "$keep" = drop ] || [ "$keep" = grid ] && out=/dev/null
    # The last run's report goes before the clock starts: truncating it
    # would be timed with the run.
    [ "$out" = /dev/null ] || rm -f "$out"
    t0=$(date +%s%N)
    (cd "$dir" && /usr/bin/time -f %M -o "$work/$name.rss" "$@" >"$out")
    t1=$(date +%s%N)
    times+=("$(((t1 - t0) / 1000000))")
    r=$(tail -n 1 "$work/$name.rss")
    ((r > rss)) && rss=$r
    if [ "$keep" = drop ]; then rm -rf "$dir"; fi
  done
  t_med=$(printf '%s\n' "${times[@]}" | sort -n |
    awk '{v[NR] = $1} END {m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2; printf "%.3f", m / 1000}')
  rss_max=$rss
  printf '   %-34s %3d run(s)  median %9.3f s  peak RSS %8d KiB\n' "$name" "$n" "$t_med" "$rss_max"
}

# same A B: the stdout (and GRID.OUT, where there is one) of runs A and B agree
same() {
  local a=$1 b=$2 verdict=identical
  cmp -s "$work/$a.out" "$work/$b.out" || verdict=DIFFERENT
  if [ -e "$work/$a/GRID.OUT" ] || [ -e "$work/$b/GRID.OUT" ]; then
    cmp -s "$work/$a/GRID.OUT" "$work/$b/GRID.OUT" || verdict=DIFFERENT
  fi
  printf '   %-34s %s\n' "$a = $b" "$verdict"
  [ "$verdict" = identical ] || mismatches=$((mismatches + 1))
}

# cpu_range K: the first K CPUs this shell may use, as a taskset list
cpu_range() {
  taskset -pc $$ | sed 's/.*: *//' | tr ',' '\n' |
    awk -F- '{ if (NF == 1) print $1; else for (c = $1; c <= $2; c++) print c }' |
    head -n "$1" | paste -sd,
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
# per_node SECONDS NODES: microseconds per node
per_node() { awk -v t="$1" -v n="$2" 'BEGIN { printf "%.2f", t * 1e6 / n }'; }
row() { printf '%-52s %10s %10s\n' "$@"; }

mismatches=0
one1="taskset -c $first_cpu"

# engines NAME [PLAIN_RUNS]: the plain engine, the fast one on one CPU and
# the fast one on all, on ../NAME.dat; both fast outputs compared with the
# plain one. Sets e_plain, e_one and e_all (median seconds).
engines() {
  local name=$1 plain_runs=${2:-$runs}
  one "$name-plain" "$plain_runs" keep "$plain" "../$name.dat"; e_plain=$t_med
  one "$name-fast-1cpu" "$runs" keep $one1 "$fast" "../$name.dat"; e_one=$t_med
  one "$name-fast-all" "$runs" keep "$fast" "../$name.dat"; e_all=$t_med
  same "$name-fast-1cpu" "$name-plain"
  same "$name-fast-all" "$name-plain"
}

# with_before NAME: engines NAME, then BEFORE on one CPU beside the fast
# engine (when given), compared with it. Sets e_before too.
with_before() {
  local name=$1
  engines "$name"
  e_before=
  if [ -n "${BEFORE:-}" ]; then
    one "$name-before-1cpu" "$runs" keep $one1 "$BEFORE" "../$name.dat"; e_before=$t_med
    same "$name-before-1cpu" "$name-fast-1cpu"
  fi
}

if want core; then
  echo "== (core) grid 500 x 500 from 500 data, NCLOSE 16, RADIUS 14, ISTAT 1"
  with_before core; k_plain=$e_plain k_one=$e_one k_all=$e_all k_before=$e_before
fi

if want core36; then
  echo "== (core36) grid 300 x 300 from 500 data, NCLOSE 30, ISTAT 2 (36 unknowns)"
  with_before core36; q_plain=$e_plain q_one=$e_one q_all=$e_all q_before=$e_before
fi

if want core36full; then
  echo "== (core36full) grid 300 x 300 over 500 data in 100 x 100, RADIUS 20, NCLOSE 30, ISTAT 2 (every system 36 unknowns)"
  with_before core36full; f_plain=$e_plain f_one=$e_one f_all=$e_all f_before=$e_before
fi

if want grid; then
  echo "== (a) grid 1000 x 1000 from 500 data"
  engines grid1000; a_plain=$e_plain a_one=$e_one a_all=$e_all
fi

if want big; then
  echo "== (b) grid 4000 x 4000 from 500 data, fast engine, all CPUs (report to /dev/null)"
  one grid4000-fast-all "$runs" drop "$fast" ../grid4000.dat; b_all=$t_med; b_rss=$rss_max
fi

if want mpi; then
  echo "== (d) driftkrig-mpi, K ranks of one thread against driftkrig of K threads (report to /dev/null)"
  export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
  # MPIRUN_OPTIONS: more options for mpirun, for instance "--mca pml ob1
  # --mca btl self,vader" (shared memory only), which on one machine starts
  # a job in half the time of OpenMPI's default UCX.
  read -r -a mpi_opts <<<"${MPIRUN_OPTIONS:-}"
  mpi_run=(mpirun -q "${mpi_opts[@]}" --bind-to core --map-by core)
  # mpirun forwards rank 0's standard output through a terminal of its own,
  # whose speed is a floor: the same with rank 0's report going straight to
  # /dev/null shows the ranks' own.
  direct='[ "$OMPI_COMM_WORLD_RANK" = 0 ] && exec "$0" "$1" >/dev/null; exec "$0" "$1"'
  mpi_ks=()
  for k in 1 2 4 8 14; do
    ((k <= cores)) || continue
    mpi_ks+=("$k")
    one "start-ranks-$k" "$runs" grid "${mpi_run[@]}" -n "$k" "$build/driftkrig-mpi" ../start.dat
    eval "m_start_$k=\$t_med"
    decks="grid1000 uneven"
    ((k == 14)) && decks+=" grid3000"
    for deck in $decks; do
      one "$deck-threads-$k" "$runs" grid taskset -c "$(cpu_range "$k")" "$fast" "../$deck.dat"
      eval "m_${deck}_t$k=\$t_med"
      if [ "$deck" != grid3000 ]; then
        one "$deck-ranks-$k" "$runs" grid "${mpi_run[@]}" -n "$k" "$build/driftkrig-mpi" "../$deck.dat"
        eval "m_${deck}_r$k=\$t_med"
      fi
      one "$deck-ranks-direct-$k" "$runs" grid "${mpi_run[@]}" -n "$k" sh -c "$direct" \
        "$build/driftkrig-mpi" "../$deck.dat"
      eval "m_${deck}_d$k=\$t_med"
      for v in ranks ranks-direct; do
        [ -e "$work/$deck-$v-$k/GRID.OUT" ] || continue
        cmp -s "$work/$deck-threads-$k/GRID.OUT" "$work/$deck-$v-$k/GRID.OUT" ||
          { echo "   $deck-$v-$k: GRID.OUT DIFFERENT"; mismatches=$((mismatches + 1)); }
      done
    done
  done
  # The bytes a 3000 x 3000 run writes (report and GRID.OUT), for the rate.
  if [[ " ${mpi_ks[*]} " == *" 14 "* ]]; then
    mkdir "$work/size"
    mpi_bytes=$(cd "$work/size" && "$fast" ../grid3000.dat | wc -c)
    mpi_bytes=$((mpi_bytes + $(stat -c %s "$work/size/GRID.OUT")))
    rm -rf "$work/size"
  fi
fi

if want cv; then
echo "== (c) cross-validation of 10^4 and 10^5 data"
engines cv1e4; c4_plain=$e_plain c4_one=$e_one c4_all=$e_all
engines cv1e5 1; c5_plain=$e_plain c5_one=$e_one c5_all=$e_all  # the plain run takes minutes
fi

aim_all=">= $(awk -v c="$cores" 'BEGIN { if (c > 16) c = 16; printf "%.1f", 0.7 * c }')x"
echo
echo "== summary (medians of $runs runs; plain 10^5 cross-validation: 1 run; $cores CPUs)"
row "figure" "value" "aim"
# node_rows LABEL NODES PLAIN ONE ALL BEFORE AIM_ONE AIM_BEFORE: the cost per
# node of a deck's runs (median seconds), and BEFORE's where it ran.
node_rows() {
  local label=$1 nodes=$2 plain=$3 one=$4 all=$5 before=$6
  row "$label: plain, per node" "$(per_node "$plain" "$nodes") us" ""
  row "$label: fast 1 CPU, per node" "$(per_node "$one" "$nodes") us" "$7"
  row "$label: fast all CPUs, per node (wall)" "$(per_node "$all" "$nodes") us" ""
  if [ -n "$before" ]; then
    row "$label: BEFORE 1 CPU, per node" "$(per_node "$before" "$nodes") us" ""
    row "$label: BEFORE 1 CPU / fast 1 CPU" "$(ratio "$before" "$one")x" "$8"
  fi
}
if want core; then
  node_rows "core 500^2" 250000 "$k_plain" "$k_one" "$k_all" "$k_before" "" ">= 2x"
  row "core 500^2: plain / fast 1 CPU" "$(ratio "$k_plain" "$k_one")x" ""
  row "core 500^2: fast 1 CPU / fast all CPUs" "$(ratio "$k_one" "$k_all")x" "$aim_all"
  # 80 times the usual R package's 3.05 s on one core of this machine.
  row "core 500^2: fast all CPUs, wall" "${k_all} s" "<= 0.038 s"
fi
want core36 && node_rows "core36 300^2" 90000 "$q_plain" "$q_one" "$q_all" "$q_before" "" ">= 2x"
want core36full &&
  node_rows "core36full 300^2" 90000 "$f_plain" "$f_one" "$f_all" "$f_before" "<= 2.6 us" ""
if want grid; then
printf '%-52s %10s %10s\n' "grid 1000^2: plain / fast 1 CPU" "$(ratio "$a_plain" "$a_one")x" ">= 2x"
printf '%-52s %10s %10s\n' "grid 1000^2: fast 1 CPU / fast all CPUs" "$(ratio "$a_one" "$a_all")x" "$aim_all"
printf '%-52s %10s %10s\n' "grid 1000^2: plain / fast all CPUs" "$(ratio "$a_plain" "$a_all")x" ""
fi
if want big; then
printf '%-52s %10s %10s\n' "grid 4000^2: fast all CPUs, wall" "${b_all} s" ""
printf '%-52s %10s %10s\n' "grid 4000^2: fast all CPUs, peak RSS" "$((b_rss / 1024)) MiB" "< 100 MiB"
fi
if want cv; then
printf '%-52s %10s %10s\n' "cv 10^4: plain / fast all CPUs" "$(ratio "$c4_plain" "$c4_all")x" ""
printf '%-52s %10s %10s\n' "cv 10^5: plain / fast all CPUs" "$(ratio "$c5_plain" "$c5_all")x" ">= 50x"
printf '%-52s %10s %10s\n' "cv 10^5: plain / fast 1 CPU" "$(ratio "$c5_plain" "$c5_one")x" ""
printf '%-52s %10s %10s\n' "cv fast 1 CPU: 10^5 / 10^4 (linear: about 10)" "$(ratio "$c5_one" "$c4_one")x" ""
printf '%-52s %10s %10s\n' "cv fast all CPUs: 10^5 / 10^4" "$(ratio "$c5_all" "$c4_all")x" ""
printf '%-52s %10s %10s\n' "cv plain: 10^5 / 10^4 (quadratic: about 100)" "$(ratio "$c5_plain" "$c4_plain")x" ""
fi
if want mpi; then
  for k in "${mpi_ks[@]}"; do
    eval "row \"mpi: start of a job of $k ranks (one node)\" \"\${m_start_$k} s\" \"\""
  done
  for deck in grid1000 uneven grid3000; do
    for k in "${mpi_ks[@]}"; do
      [ "$deck" != grid3000 ] || ((k == 14)) || continue
      eval "t=\$m_${deck}_t$k d=\$m_${deck}_d$k st=\$m_start_$k"
      if [ "$deck" != grid3000 ]; then
        eval "r=\$m_${deck}_r$k"
        row "mpi $deck: $k ranks / $k threads (${r} s / ${t} s)" "$(ratio "$r" "$t")x" ""
      fi
      row "mpi $deck: same, report not through mpirun (${d} s)" "$(ratio "$d" "$t")x" \
        "$([ "$k" = 14 ] && echo "<= 1.15x")"
      row "mpi $deck: same, less the job's start" \
        "$(awk -v d="$d" -v s="$st" -v t="$t" 'BEGIN { printf "%.2f", (d - s) / t }')x" ""
    done
  done
  [ -z "${mpi_bytes:-}" ] ||
    row "mpi grid3000: output written (report by rank 0, GRID.OUT by all)" \
      "$(awk -v b="$mpi_bytes" -v d="$m_grid3000_d14" 'BEGIN { printf "%.2f GB/s", b / d / 1e9 }')" ">= 1 GB/s"
fi
printf '%-52s %10s %10s\n' "outputs differing between fast and plain" "$mismatches" "0"
[ "$mismatches" -eq 0 ]
