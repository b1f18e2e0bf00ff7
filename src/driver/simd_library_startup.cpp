// Highway's shared library measures the resolution of its timer as it is
// loaded, for its benchmarking helpers: about 4 ms at every start, however
// small the deck. The program never uses those helpers, so it defines that
// function itself; the library calls it through its procedure linkage
// table, which finds the program's definition first. (Linked into the
// program's executables only: a library member nothing refers to would not
// be linked in.) Highway has no public switch for this; a library that
// bound the call inside itself, or stopped making it at load, would make
// this definition pointless without a word, so the end-to-end tests read
// the dynamic linker's trace and fail then (simd_library_startup_test).
//
// Declared public (HWY_DLLEXPORT) in hwy/nanobenchmark.h, as of Highway 1.0.
#include "hwy/nanobenchmark.h"

namespace hwy {
namespace platform {

uint64_t TimerResolution() { return 1; }

}  // namespace platform
}  // namespace hwy
