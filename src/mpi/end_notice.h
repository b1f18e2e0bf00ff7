// A job that mpirun (or srun) ends from outside, because another rank died
// or the job was cancelled, ends each rank with SIGTERM. With mpirun -q
// nothing would say why the report stops short: each rank that receives
// it says so on standard error before it ends.
//
// Rank 0 of a grid run whose records other ranks write at their offsets
// first cuts GRID.OUT back to the records on file in order, so that what
// the job leaves is a prefix of the whole output, as after a failed write.
#pragma once

#include <cstdint>

namespace dk::mpi {

// From MPI_Init to MPI_Finalize (not after: a rank ending normally may
// still receive the signal while the job winds down).
void notice_termination(int rank);
void stop_noticing_termination();

// GRID.OUT, open on `fd`, is written at offsets by other ranks until
// stop_cutting_grid(); `bytes` of records are on file in order so far.
void cut_grid_when_ended(int fd);
void note_ordered_prefix(std::uint64_t bytes);
void stop_cutting_grid();
// The same cut, at once, for a rank 0 that ends the job itself.
void cut_grid_now();

}  // namespace dk::mpi
