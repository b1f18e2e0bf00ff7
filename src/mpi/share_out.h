// A run's points shared out among the ranks: rank 0 hands out blocks of
// consecutive points to the others as they finish theirs (each holds at
// most two: one it computes, one waiting), and to itself where it has CPUs
// to spare, takes back each block's output laid out by the run's
// PointLayout, and writes the report's lines in order through the
// report's own write_in_order. In a grid run each block's GRID.OUT records
// stay with the rank that computed them, which writes them at the offset
// rank 0 works out for them (where it can open that very file; else they
// travel to rank 0 with the lines, and rank 0 writes them there).
//
// At most `window` blocks are handed out and not yet written (four per
// other rank and two more), and a rank keeps the records of at most four
// blocks, so no rank's memory grows with the run: a rank that is slow
// holds the others up only once the window is full.
//
// A failure at point k, raised by whichever rank estimated it, arrives
// with the output of its block's points before k: rank 0 writes those and
// raises it, exactly where one process would; blocks beyond it are thrown
// away unwritten. A GRID.OUT write that fails leaves the file and the
// report as one writer's failure would (see share_out.cpp).
#pragma once

#include <cstdint>

#include "runs/point_runner.h"

namespace dk::mpi {

// Points per block: a few blocks per rank, so that the last ones keep the
// others waiting briefly, and enough points that handing them out and the
// engine's threads starting cost little.
std::int64_t block_points(std::int64_t points, int workers);

// Rank 0's: hands out, collects and writes; where it may use more than one
// CPU, it also estimates blocks itself on all but one of them.
class SharedOutPoints final : public PointRunner {
 public:
  explicit SharedOutPoints(int ranks) : ranks_(ranks) {}
  void run(RunContext& ctx, const KrigingInputs& in, const Targets& targets,
           const PointLayout& format, JackknifeTable* table) override;

 private:
  int ranks_;
};

// The other ranks': estimate the blocks handed to them, with their threads,
// until rank 0 ends the job (raised as JobEnded). They never open GRID.OUT.
class BlockPoints final : public PointRunner {
 public:
  void open_grid(GridFile&) override {}
  void run(RunContext& ctx, const KrigingInputs& in, const Targets& targets,
           const PointLayout& format, JackknifeTable* table) override;
};

}  // namespace dk::mpi
