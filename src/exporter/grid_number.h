// The number texts of GRID.OUT read back as the deck reader reads them, with
// a fast path for the forms the grid file writes.
#pragma once

#include <cstdint>
#include <string_view>

namespace dk::exporter {

// A right-aligned integer field: blanks, then [-]digits. False if malformed
// or outside the 32-bit range.
bool parse_grid_int(std::string_view field, std::int32_t& out);

enum class NumberFault { none, malformed, beyond_float_range };

// A right-aligned real field: blanks, then [-]digits[.digits][E[+-]digits].
// The result is the float the free-format reader gives for the same text
// (the decimal rounded to double, then to float): a decimal beyond FLT_MAX
// in magnitude is no float, one too small for a float reads as 0 or a
// denormal, as in a deck.
NumberFault read_grid_float(std::string_view field, float& out);
// The same, true when it is a float.
bool parse_grid_float(std::string_view field, float& out);

// The field without its leading blanks.
std::string_view trim_field(std::string_view field);

}  // namespace dk::exporter
