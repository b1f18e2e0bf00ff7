// Numbers as text for messages, tables and files whose digits are not the
// report's or GRID.OUT's fields (those are report/fields). Each form is
// std::to_chars, which gives printf's digits where a precision is asked for.
#pragma once

#include <string>

namespace dk {

// The shortest text that reads back as `v` (the float or the double it is):
// plain digits or an exponent, whichever is shorter; "nan", "-nan", "inf"
// and "-inf" as they are.
std::string shortest_text(double v);
std::string shortest_text(float v);
void append_shortest(std::string& out, double v);
void append_shortest(std::string& out, float v);

// The same, but always plain digits (no exponent, however large or small).
std::string plain_shortest_text(double v);

// printf's %.<digits>g: `digits` significant digits, trailing zeros dropped,
// an exponent when the number is large or small.
std::string significant_text(double v, int digits);

// printf's %.<decimals>f: plain digits, `decimals` of them after the point
// (none and no point for 0), rounded to even at a tie.
std::string fixed_text(double v, int decimals);

}  // namespace dk
