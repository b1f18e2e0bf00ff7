// Fuzz target: the free-format reader on arbitrary bytes, read the way the
// runs read a deck (integer, five reals, integer and real, integer, six
// mixed values, then records of three reals to the end).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/byte_source.h"
#include "base/failure.h"
#include "deck/free_format.h"

namespace {

bool known_read_error(int n) {
  // clang-format off
  switch (n) {
    case 6100: case 6101: case 6103: case 6104: case 6302: case 6303:
    case 6500: case 6501: case 6502: case 6503: case 6504:
      return true;
    default:
      return false;
  }
  // clang-format on
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  dk::StringSource source(std::string(reinterpret_cast<const char*>(data), size));
  dk::FreeFormatReader deck(source, "fuzz.dat");
  std::int32_t i1 = 0, i2 = 0, i3 = 0, i4 = 0;
  float r[6] = {};
  try {
    deck.read({&i1});
    deck.read({&r[0], &r[1], &r[2], &r[3], &r[4]});
    deck.read({&i2, &r[5]});
    deck.read({&i3});
    deck.read({&i4, &i2, &r[0], &r[1], &r[2], &r[3]});
    long records = 0;
    while (deck.read({&r[0], &r[1], &r[2]}, true)) {
      if (++records > static_cast<long>(size) + 1) std::abort();  // a read consumes bytes
    }
  } catch (const dk::RunFailure& f) {
    if (f.kind != dk::RunFailure::Kind::File || f.op != dk::FileOp::Read || f.file != "fuzz.dat" ||
        !known_read_error(f.number))
      std::abort();
  }
  return 0;
}
