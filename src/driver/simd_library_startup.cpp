// Highway's shared library measures the resolution of its timer as it is
// loaded, for its benchmarking helpers: about 4 ms at every start, however
// small the deck. The program never uses those helpers, so it defines that
// function itself; the library calls it through its procedure linkage
// table, which finds the program's definition first. (Linked into the
// program's executables only: a library member nothing refers to would not
// be linked in.)
#include "hwy/nanobenchmark.h"

namespace hwy {
namespace platform {

uint64_t TimerResolution() { return 1; }

}  // namespace platform
}  // namespace hwy
