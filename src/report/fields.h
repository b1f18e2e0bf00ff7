// Fixed-width number fields of the printed report (Iw, Ew.d) and the number
// texts of GRID.OUT. Each append_* appends to `out`; each put_* writes into a
// caller's buffer and returns the end of what it wrote (no allocation, for
// the per-node paths of the grid run).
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

// v = (neg ? -1 : 1) * d1.d2...d16 * 10^x, the decimal expansion of v
// correctly rounded to 16 significant digits, of which only the leading
// ones may be filled in (the others then read '0').
inline constexpr int kExpansionDigits = 16;
struct Expansion {
  char dig[kExpansionDigits];
  int x;
  bool neg;
};

// A float with its leading eight digits worked out once, for a value that
// is printed in more than one field (Ew.d with d up to 7, the GRID.OUT text):
// |v| = lead * 10^(x - 7) to eight digits of the 16-digit expansion, lead in
// [10^7, 10^8).
struct PrintedFloat {
  PrintedFloat(float value);  // implicit: a float prints as itself
  float v;
  std::uint32_t lead = 0;  // where v is finite and not zero
  int x = 0;
  bool neg = false;
};

// Buffer forms of the above. put_I and put_E write exactly w characters
// (w >= 0); put_grid_float writes at most kGridFloatMax characters.
char* put_I(char* p, std::int32_t v, int w);
char* put_E(char* p, float v, int w, int d);
char* put_E(char* p, const PrintedFloat& v, int w, int d);
inline constexpr int kGridFloatMax = 16;
char* put_grid_float(char* p, float v);
char* put_grid_float(char* p, const PrintedFloat& v);

// GRID.OUT integer text: decimal digits with a minus sign when negative.
inline constexpr int kGridIntMax = 11;
char* put_grid_int(char* p, std::int32_t v);

// Fixed-size forms for a grid node's line and record, which print every
// value in a field wide enough for any of its texts, so that one set of
// digits serves both and every field is a move of constant size:
// put_int16 writes the text of v right-aligned in 16 columns (its last w
// columns are Iw when the text fits, and the GRID.OUT field of width w);
// put_E15_4 writes exactly 15 characters, put_E(p, v, 15, 4);
// put_grid_float16 exactly 16, put_grid_float right-aligned in 16 columns
// (no text is longer).
void put_int16(char* p, std::int32_t v);
void put_E15_4(char* p, const PrintedFloat& v);
void put_grid_float16(char* p, const PrintedFloat& v);

}  // namespace dk
