#include "companion/cli.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/standard_streams.h"

namespace dk::tool {
namespace {

void print_line(std::string_view prog, std::string_view message) {
  std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(prog.size()), prog.data(),
               static_cast<int>(message.size()), message.data());
}

std::string stdout_failure(int err) {
  return std::string("write error on standard output: ") + std::strerror(err);
}

}  // namespace

int run_tool(std::string_view prog, const std::function<int()>& body) {
  if (const int err = secure_standard_streams()) {
    print_line(prog, stdout_failure(err));
    return 1;
  }
  try {
    return body();
  } catch (const UsageError& e) {
    print_line(prog, e.what());
    std::fprintf(stderr, "Try '%.*s --help' for more information.\n",
                 static_cast<int>(prog.size()), prog.data());
    return 2;
  } catch (const std::bad_alloc&) {
    print_line(prog, "not enough memory");
    return 1;
  } catch (const std::exception& e) {
    print_line(prog, e.what());
    return 1;
  } catch (...) {
    print_line(prog, "unexpected internal failure");
    return 1;
  }
}

void write_stdout(std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    throw ToolFailure(errno != 0 ? stdout_failure(errno) : "write error on standard output");
}

std::string version_text(std::string_view prog) {
  return std::string(prog) + " (driftkrig) " DK_VERSION "\n";
}

std::string version_number() { return DK_VERSION; }

}  // namespace dk::tool
