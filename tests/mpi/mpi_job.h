// driftkrig-mpi run under mpirun on this machine, for end-to-end tests:
// K ranks (oversubscribed), each with the threads that the CPUs it may
// use allow (the job is confined to that many CPUs and not bound).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "e2e/run_binary.h"

namespace dk::test {

struct JobShape {
  int ranks = 1;
  int threads = 1;
};

// The shapes the tests run every case in: 1 to 4 ranks, 1 or 2 threads
// each (fewer where the build keeps its tests short).
std::vector<JobShape> job_shapes();
std::string describe(const JobShape& shape);

// The environment every run of driftkrig-mpi in the tests gets (set in
// this process, inherited by the runs).
void set_job_environment();

// The command line of such a job, program first.
std::vector<std::string> job_command(const JobShape& shape, const std::vector<std::string>& args);

RunResult run_job_in(const std::string& dir, const JobShape& shape,
                     const std::vector<std::string>& args,
                     const std::optional<std::string>& input = std::nullopt);
// The same with the options of run_program_with (the program is the job's).
RunResult run_job_with(const std::string& dir, const JobShape& shape,
                       const std::vector<std::string>& args, RunOptions o);

}  // namespace dk::test
