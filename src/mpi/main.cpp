// driftkrig-mpi: the program, its points shared out among the ranks of an
// MPI job; without mpirun (or with one rank), the program itself.
#include <mpi.h>

#include "base/standard_streams.h"
#include "driver/program.h"
#include "mpi/comm.h"
#include "mpi/ranks.h"

int main(int argc, char** argv) {
  // Before MPI opens anything: a descriptor it opened on a closed standard
  // stream would receive that stream's bytes.
  if (dk::secure_standard_streams() != 0) return dk::run_main(argc, argv);
  int provided = 0;
  if (MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided) != MPI_SUCCESS) return 1;
  const int ranks = dk::mpi::world_size();
  int status = 0;
  if (ranks == 1) status = dk::run_main(argc, argv);
  else if (dk::mpi::world_rank() == 0) status = dk::mpi::run_rank0(argc, argv, ranks);
  else status = dk::mpi::run_other_rank();
  MPI_Finalize();
  return status;
}
