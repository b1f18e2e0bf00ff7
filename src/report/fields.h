// Fixed-width number fields of the printed report (Iw, Ew.d) and the number
// texts of GRID.OUT. Each appends to `out`.
#pragma once

#include <cstdint>
#include <string>

namespace dk {

// Iw: decimal, right-aligned in w columns; w asterisks when it does not fit.
void append_I(std::string& out, std::int32_t v, int w);

// Ew.d: [-].d1..ddE+ee right-aligned in w columns, digits from the 16-digit
// decimal expansion rounded half away from zero at d digits.
void append_E(std::string& out, float v, int w, int d);

// GRID.OUT float text: fixed form with 6 decimals for 1 <= |v| < 1e7, else
// d.ddddddE+ee; 7 significant digits.
void append_grid_float(std::string& out, float v);

}  // namespace dk
