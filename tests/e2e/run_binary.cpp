/*
 * Runs a program in a child process, waits for it to end and returns its output and status; a
 * second helper words the first difference between two byte strings. The standard streams go
 * through files in a scratch directory, not pipes, so the parent can simply wait: no output,
 * however long, blocks the child on an undrained pipe. Directory, descriptors, limits and user are
 * set between fork and exec, so the test process keeps its own.
 */
#include "e2e/run_binary.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dk::test {

RunResult run_program_in(const std::string& dir, const std::vector<std::string>& args,
                         const std::optional<std::string>& input) {
  RunOptions o;
  o.input = input;
  return run_program_with(dir, args, o);
}

RunResult run_program_with(const std::string& dir, const std::vector<std::string>& args,
                           const RunOptions& options) {
  const auto& input = options.input;
  // The captured streams live apart from the run's directory, which may be
  // unwritable or full on purpose.
  const std::string capture = make_scratch_dir();
  const std::string in_path = capture + "/stdin";
  const std::string out_path =
      options.stdout_path.empty() ? capture + "/stdout" : options.stdout_path;
  const std::string err_path = capture + "/stderr";
  write_file(in_path, input.value_or(""));
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    // An absent input reads /dev/null, while an empty string reads an empty regular file. The
    // opens follow the chdir, so a relative stdout_path would land in the run's directory.
    const int in = open(input ? in_path.c_str() : "/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // A descriptor of 0 to 2 is itself a standard stream by now and must stay open.
    for (const int fd : {in, out, err})
      if (fd > 2) close(fd);
    // Closed only after the redirections, which would otherwise reopen these numbers.
    for (const int fd : options.closed) close(fd);
    if (options.max_processes >= 0) {
      const rlimit lim{static_cast<rlim_t>(options.max_processes),
                       static_cast<rlim_t>(options.max_processes)};
      if (setrlimit(RLIMIT_NPROC, &lim) != 0) _exit(124);
      // The leak checker needs a thread of its own at exit.
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
    }
#ifndef __SANITIZE_ADDRESS__
    // The sanitizers reserve far more address space than they use.
    if (options.max_memory >= 0) {
      const rlimit lim{static_cast<rlim_t>(options.max_memory),
                       static_cast<rlim_t>(options.max_memory)};
      if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(124);
    }
#endif
    // Group before user: once setuid has given up root, setgid would be refused. The capture files
    // are already open, so the new user needs no access to their directory.
    if (options.uid >= 0 && (setgid(static_cast<gid_t>(options.uid)) != 0 ||
                             setuid(static_cast<uid_t>(options.uid)) != 0))
      _exit(125);
    const char* program = options.program.empty() ? DRIFTKRIG_BIN : options.program.c_str();
    std::vector<char*> argv;
    const char* emulator = DRIFTKRIG_EMULATOR;
    // execv takes argv[0] as the path: the emulator, with the program as its first argument, or
    // else the program itself.
    if (*emulator && !options.host_program) argv.push_back(const_cast<char*>(emulator));
    argv.push_back(const_cast<char*>(program));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // _exit leaves the parent's buffered output and exit handlers, copied by fork, alone. The
    // caller sees setup failures as statuses: 124 limit, 125 user, 126 directory or streams, 127
    // exec.
    _exit(127);
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  RunResult r;
  // An abort, signal 6, gives 134.
  r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  r.out = options.stdout_path.empty() ? read_file(out_path) : "";
  r.err = read_file(err_path);
  remove_tree(capture);
  unlink(err_path.c_str());
  return r;
}

namespace {
std::string visible(const std::string& s, std::size_t from, std::size_t to) {
  std::string v;
  for (std::size_t i = from; i < to && i < s.size(); ++i) {
    // Unsigned, so that byte 0xe9 prints as \xe9 and is not sign-extended.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '\r') v += "\\r";
    else if (c == '\n') v += "\\n";
    else if (c == '\f') v += "\\f";
    else if (c == '\b') v += "\\b";
    else if (c < 32 || c > 126) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", c);
      v += buf;
    } else v += static_cast<char>(c);
  }
  return v;
}
}  // namespace

std::string first_difference(const std::string& expected, const std::string& actual) {
  if (expected == actual) return "";
  std::size_t i = 0;
  while (i < expected.size() && i < actual.size() && expected[i] == actual[i]) ++i;
  // Guards the unsigned subtraction from wrapping. A difference at byte 100 shows bytes 60 to 139;
  // "abc" against "abcd" differs at byte 3, where the shorter ends.
  const std::size_t from = i < 40 ? 0 : i - 40;
  return "first difference at byte " + std::to_string(i) + " (expected " +
         std::to_string(expected.size()) + " bytes, got " + std::to_string(actual.size()) +
         ")\n  expected: ..." + visible(expected, from, i + 40) + "\n  actual:   ..." +
         visible(actual, from, i + 40);
}

}  // namespace dk::test
