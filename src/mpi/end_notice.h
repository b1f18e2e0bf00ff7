// A job that mpirun (or srun) ends from outside, because another rank died
// or the job was cancelled, ends each rank with SIGTERM. With mpirun -q
// nothing would say why the report stops short: each rank that receives
// it says so on standard error before it ends.
#pragma once

namespace dk::mpi {

// From MPI_Init to MPI_Finalize (not after: a rank ending normally may
// still receive the signal while the job winds down).
void notice_termination(int rank);
void stop_noticing_termination();

}  // namespace dk::mpi
