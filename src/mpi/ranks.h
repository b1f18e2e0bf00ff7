// The job's two roles. Rank 0 is the program as one process runs it (the
// deck name and its prompt, the deck's opening, the report, GRID.OUT,
// standard error, the failure exit), with the deck's reads passed on and
// the points shared out; the others parse the same deck and estimate the
// blocks of points they are handed. Every rank ends with rank 0's status.
#pragma once

namespace dk::mpi {

int run_rank0(int argc, char** argv, int ranks);
int run_other_rank();

}  // namespace dk::mpi
