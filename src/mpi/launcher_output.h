// Where rank 0's standard output really goes. Under a launcher it is a pipe
// (or a terminal device) to the launcher, which writes the job's standard
// output and does not fail when that write fails: OpenMPI's mpirun exits 0
// with the report lost. Where the launcher is rank 0's parent, on rank 0's
// machine, rank 0 can see the launcher's own standard output and tell two
// failures before they happen; a disk that fills while the report is being
// written cannot be seen from here.
#pragma once

namespace dk::mpi {

// Rank 0's standard output made to fail as the job's would, as far as rank 0
// can tell: where the launcher's standard output is /dev/full, rank 0's
// becomes /dev/full too, so that its first write fails as one process's
// would; where it is closed, returns EBADF (the caller ends at once, as one
// process does); else, or where it cannot be seen, 0.
int follow_launcher_output();

}  // namespace dk::mpi
