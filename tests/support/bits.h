// The bits of a float, for comparisons that must be exact (a NaN or -0
// compares as what it is).
#pragma once

#include <bit>
#include <cstdint>

namespace dk::test {

inline std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

}  // namespace dk::test
