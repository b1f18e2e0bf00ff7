// Fuzz target: the whole program on a deck, in a scratch directory, with
// standard output and error captured. Checks that every
// run ends with the normal stop or with exactly one failure report whose
// exit status matches it, and that reports never reach standard output.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "support/deck_budget.h"
#include "support/program_run.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

// Exit status that goes with the failure report `r` (starting after its
// leading line end), or -1 when `r` is no report.
int status_of_report(std::string_view r) {
  if (r.rfind("driftkrig: ", 0) == 0) return 1;
  if (r.rfind("run-time error F", 0) == 0) return 1;
  if (r.rfind("run-time error M6101: MATH", 0) == 0) return 129;
  if (r.rfind("run-time error M6103: MATH", 0) == 0) return 131;
  if (r.rfind("run-time error M6104: MATH", 0) == 0) return 132;
  if (r.rfind("run-time error M620", 0) == 0) return 1;
  return -1;
}

void check_outcome(int status, const std::string& out, const std::string& err) {
  // Standard error: warning lines, then at most one report.
  std::size_t pos = 0;
  while (err.compare(pos, 9, "warning: ") == 0) {
    const std::size_t end = err.find("\r\n", pos);
    check(end != std::string::npos, "warning without line end");
    pos = end + 2;
  }
  const std::string_view rest = std::string_view(err).substr(pos);
  check(out.find("run-time error") == std::string::npos, "report on standard output");
  if (status == 0) {
    check(rest.empty(), "output on standard error after a normal stop");
    const std::string stop = "Stop - Program terminated.\r\n";
    check(out.size() >= stop.size(), "no stop message");
    const bool after_report = out.size() >= stop.size() + 2 &&
                              out.compare(out.size() - stop.size() - 2, stop.size(), stop) == 0;
    check(out.compare(out.size() - stop.size(), stop.size(), stop) == 0 || after_report,
          "standard output does not end with the stop message");
    return;
  }
  check(rest.size() > 4 && rest.substr(0, 2) == "\r\n", "report does not start a line");
  check(rest.substr(rest.size() - 2) == "\r\n", "report does not end its line");
  const std::string_view body = rest.substr(2);
  check(body.find("run-time error", 1) == std::string_view::npos &&
            body.find("driftkrig: ", 1) == std::string_view::npos,
        "more than one report");
  check(status_of_report(body) == status, "exit status does not match the report");
  check(out.find("Stop - Program terminated.") == std::string::npos,
        "stop message after a failure");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string deck(reinterpret_cast<const char*>(data), size);
  if (!dk::test::within_budget(deck)) return 0;
  dk::EngineSettings engine;
  engine.threads = 2;
  const dk::test::ProgramOutcome o = dk::test::run_deck(deck, engine);
  check(o.status == 0 || o.status == 1 || o.status == 129 || o.status == 131 || o.status == 132,
        "unknown exit status");
  check_outcome(o.status, o.out, o.err);
  return 0;
}
