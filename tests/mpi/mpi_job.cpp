#include "mpi/mpi_job.h"

#include <sched.h>
#include <stdlib.h>

#include <string_view>

namespace dk::test {
namespace {

// The first `n` CPUs this process may use, as a taskset list.
std::string cpu_list(int n) {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::string list;
  if (sched_getaffinity(0, sizeof set, &set) != 0) return "0";
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < n; ++cpu)
    if (CPU_ISSET(cpu, &set)) {
      list += (taken++ ? "," : "") + std::to_string(cpu);
    }
  return list;
}

// The MPI runtime's own event library may note on standard error that a
// descriptor went away while the launcher takes down a job that ended with
// a failure ("[warn] Epoll MOD(1) on fd 25 failed. ..."): a line of the
// launcher's, which -q does not silence and the program never writes.
std::string without_runtime_notes(const std::string& err) {
  std::string kept;
  for (std::size_t pos = 0; pos < err.size();) {
    std::size_t end = err.find('\n', pos);
    end = end == std::string::npos ? err.size() : end + 1;
    const std::string_view line(err.data() + pos, end - pos);
    if (line.rfind("[warn] Epoll ", 0) != 0) kept.append(line);
    pos = end;
  }
  return kept;
}

}  // namespace

std::vector<JobShape> job_shapes() {
#if DK_MPI_FULL_MATRIX
  std::vector<JobShape> shapes;
  for (int threads : {1, 2})
    for (int ranks = 1; ranks <= 4; ++ranks) shapes.push_back({ranks, threads});
  return shapes;
#else
  return {{1, 1}, {3, 2}};
#endif
}

std::string describe(const JobShape& shape) {
  return std::to_string(shape.ranks) + " ranks of " + std::to_string(shape.threads) + " threads";
}

void set_job_environment() {
  // OpenMPI refuses root unless told; these tests run wherever CTest does.
  setenv("OMPI_ALLOW_RUN_AS_ROOT", "1", 1);
  setenv("OMPI_ALLOW_RUN_AS_ROOT_CONFIRM", "1", 1);
  // A job whose ranks end with a failure's status is over at once: no
  // second's grace before mpirun kills what is left of it.
  setenv("OMPI_MCA_odls_base_sigkill_timeout", "0", 1);
#ifdef __SANITIZE_ADDRESS__
  // OpenMPI keeps allocations to the end of the process; the leak report
  // at exit would change every status.
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
#endif
}

std::vector<std::string> job_command(const JobShape& shape, const std::vector<std::string>& args) {
  set_job_environment();
  std::vector<std::string> cmd = {TASKSET_BIN,
                                  "-c",
                                  cpu_list(shape.threads),
                                  MPIEXEC_BIN,
                                  "-q",
                                  "--oversubscribe",
                                  "--bind-to",
                                  "none",
                                  "-n",
                                  std::to_string(shape.ranks),
                                  DRIFTKRIG_MPI_BIN};
  cmd.insert(cmd.end(), args.begin(), args.end());
  return cmd;
}

RunResult run_job_in(const std::string& dir, const JobShape& shape,
                     const std::vector<std::string>& args,
                     const std::optional<std::string>& input) {
  RunOptions o;
  o.input = input;
  return run_job_with(dir, shape, args, o);
}

RunResult run_job_with(const std::string& dir, const JobShape& shape,
                       const std::vector<std::string>& args, RunOptions o) {
  std::vector<std::string> cmd = job_command(shape, args);
  o.program = cmd.front();
  cmd.erase(cmd.begin());
  RunResult r = run_program_with(dir, cmd, o);
  r.err = without_runtime_notes(r.err);
  return r;
}

}  // namespace dk::test
