// The program defines Highway's hwy::platform::TimerResolution() itself
// (driver/simd_library_startup.cpp), so that the shared library's timer
// measurement at load time, some 4 ms, does not run. That holds only while
// the library calls the function at load through its procedure linkage
// table; a library built otherwise (binding its own definition, or no longer
// calling it at load) would take the time back without a word. The dynamic
// linker's trace of symbol bindings shows which definition the library got.
#include <gtest/gtest.h>

#include <cstdlib>

#include "e2e/run_binary.h"
#include "support/files.h"

namespace dk::test {
namespace {

TEST(SimdLibraryStartup, TheLibraryBindsItsTimerToTheProgramsDefinition) {
  Scratch s;
  // A run that ends at once: no deck.
  ASSERT_EQ(setenv("LD_DEBUG", "bindings", 1), 0);
  const RunResult r = run_program_in(s.dir, {"no-such-deck.dat"});
  unsetenv("LD_DEBUG");
  if (r.err.find("libhwy") == std::string::npos)
    GTEST_SKIP() << "the program is not linked with Highway's shared library here";
  const std::string symbol = "`_ZN3hwy8platform15TimerResolutionEv'";
  std::string binding;
  for (std::size_t at = r.err.find(symbol); at != std::string::npos;
       at = r.err.find(symbol, at + 1)) {
    const std::size_t start = r.err.rfind('\n', at) + 1;
    const std::string line = r.err.substr(start, at - start);
    if (line.find("binding file") != std::string::npos && line.find("libhwy") < line.find(" to "))
      binding = line;
  }
  ASSERT_FALSE(binding.empty())
      << "Highway's library no longer calls TimerResolution() through its PLT at load: "
         "driver/simd_library_startup.cpp no longer saves its start-up time";
  // "binding file <library> [0] to <definer> [0]": the program, not the library.
  EXPECT_EQ(binding.find("libhwy", binding.find(" to ")), std::string::npos) << binding;
}

}  // namespace
}  // namespace dk::test
