/*
 * Wraps a command's body so that what it throws becomes an exit status and a message on stderr.
 * Output sent through write_stdout throws on failure, and so reaches the same handlers when called
 * from the body.
 */
#include "companion/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/failure.h"
#include "base/standard_streams.h"

namespace dk::companion {
namespace {

void print_line(std::string_view prog, std::string_view message) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(prog.size()), prog.data(),
               static_cast<int>(message.size()), message.data());
}

std::string stdout_failure(int err) {
  return std::string("write error on standard output: ") + std::strerror(err);
}

}  // namespace

// Splits the report at CR LF, drops a leading dash and space from each line, skips empty ones and
// joins the rest with a colon and space: the lines "A" and "- B" give "A: B".
std::string failure_line(const RunFailure& f) {
  const std::string report = f.report();
  std::string line;
  std::size_t pos = 0;
  while (pos < report.size()) {
    std::size_t end = report.find("\r\n", pos);
    if (end == std::string::npos) end = report.size();
    std::string part = report.substr(pos, end - pos);
    if (part.rfind("- ", 0) == 0) part.erase(0, 2);
    if (!part.empty()) line += (line.empty() ? "" : ": ") + part;
    // Lands past the end when no CR LF was found, which ends the loop.
    pos = end + 2;
  }
  return line;
}

int run_tool(std::string_view prog, const std::function<int()>& body) {
  if (const int err = secure_standard_streams()) {
    print_line(prog, stdout_failure(err));
    return 1;
  }
  try {
    // UsageError and bad_alloc derive from std::exception, so their handlers must come before the
    // general one or they would never be reached.
    return body();
  } catch (const UsageError& e) {
    print_line(prog, e.what());
    std::fprintf(stderr, "Try '%.*s --help' for more information.\n", static_cast<int>(prog.size()),
                 prog.data());
    return 2;
  } catch (const std::bad_alloc&) {
    print_line(prog, "not enough memory");
    return 1;
  } catch (const std::exception& e) {
    print_line(prog, e.what());
    return 1;
  } catch (const RunFailure& f) {
    print_line(prog, failure_line(f));
    return 1;
  } catch (...) {
    print_line(prog, "unexpected internal failure");
    return 1;
  }
}

void write_stdout(std::string_view text) {
  // Cleared so that a stale error from an earlier call is not reported as the cause.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    throw ToolFailure(errno != 0 ? stdout_failure(errno) : "write error on standard output");
}

bool wrote_help_or_version(std::string_view prog, bool help, bool version,
                           std::string (*help_text)()) {
  // Help wins when both were given.
  if (help) write_stdout(help_text());
  else if (version) write_stdout(version_text(prog));
  else return false;
  return true;
}

std::string version_text(std::string_view prog) {
  return std::string(prog) + " (driftkrig) " DK_VERSION "\n";
}

std::string version_number() { return DK_VERSION; }

}  // namespace dk::companion
