// driftkrig-mpi: the program, its points shared out among the ranks of an
// MPI job; without mpirun (or with one rank), the program itself.
#include <mpi.h>

#include "base/standard_streams.h"
#include "driver/program.h"
#include "mpi/comm.h"
#include "mpi/end_notice.h"
#include "mpi/ranks.h"

int main(int argc, char** argv) {
  // Before MPI opens anything: a descriptor it opened on a closed standard
  // stream would receive that stream's bytes.
  if (dk::secure_standard_streams() != 0) return dk::run_main(argc, argv);
  int provided = 0;
  if (MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided) != MPI_SUCCESS) return 1;
  const int ranks = dk::mpi::world_size();
  const int rank = dk::mpi::world_rank();
  int status = 0;
  if (ranks == 1) {
    status = dk::run_main(argc, argv);
  } else {
    // A failure of MPI (a rank lost) comes back to the caller, which ends
    // the job through abort_job, rank 0 after its cut of GRID.OUT.
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    dk::mpi::notice_termination(rank);
    status = rank == 0 ? dk::mpi::run_rank0(argc, argv, ranks) : dk::mpi::run_other_rank();
    dk::mpi::stop_noticing_termination();
  }
  MPI_Finalize();
  return status;
}
