// A binding's arguments checked on the way into the engine, the same way
// for every host language: a bad one throws BadArgument, whose message
// names the argument and says why (the host raises it as its own error).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/dataset.h"
#include "model/search.h"

namespace dk::binding {

class BadArgument : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A number as a message shows it: the shortest text that reads back as it,
// with ".0" on a whole number ("-1.0", "1e+40", "inf").
std::string number_text(double v);

// A finite number rounded to the nearest float; NaN, infinities and values
// beyond the float range are refused.
float checked_float(const char* name, double v);

// Element i of the array `name`, checked as checked_float does.
float checked_element(const char* name, std::size_t i, double v);

// An integer the program holds in 32 bits.
std::int32_t checked_int32(const char* name, std::int64_t v);

// The data block of x, y and values of one length (`names` says them, as
// "x, y and values").
DataSet checked_data(std::vector<float> x, std::vector<float> y, std::vector<float> values,
                     const char* names);

// The search as the program derives it from the deck's NCLOSE, RADIUS and
// drift order: NCLOSE capped at 30 and raised above NMIN = drift^2 + 2,
// which must leave it within the neighbour list. `nclose` itself must lie
// within 1 .. 30 or be what the program makes of a larger one (NMIN + 1);
// the radius must not be negative.
SearchParams checked_search(std::int64_t nclose, double radius, std::int64_t drift);

// The engine's threads asked for (at least 1), capped at 4096.
int checked_threads(std::int64_t n);

}  // namespace dk::binding
