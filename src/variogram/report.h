// What driftkrig-variogram prints and the CSV of its lag tables.
#pragma once

#include <string>

#include "companion/deck_number.h"
#include "variogram/analysis.h"

namespace dk::variogram {

using companion::deck_number;

// The model as the deck stores it. Throws ToolFailure naming the field for
// a value beyond the largest float.
VariogramRecord deck_record(const SphericalModel& m);

// The record to paste into a deck: NUGGET SILL RANGE ANGLE RATIO, each
// rounded to float as the deck stores it, and a line end.
std::string record_line(const SphericalModel& m);
std::string record_text(const VariogramRecord& r);
// The search record NCLOSE RADIUS, and a line end.
std::string search_line(std::int32_t NCLOSE, float RADIUS);

std::string report_text(const Analysis& a, const std::string& deck_name);

// Words filled into lines of at most 78 columns, each ended.
std::string wrapped(const std::string& text);

// Header direction,lag,pairs,distance,semivariance; lag 0 of "all" holds
// the pairs at distance 0; lags without pairs have empty numbers.
std::string table_csv(const Experimental& e);

}  // namespace dk::variogram
