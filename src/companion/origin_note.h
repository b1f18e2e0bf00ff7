// The origin a deck's coordinates are relative to, recorded in the note on
// the deck's first line so that the exports come out in the original
// coordinates: an original coordinate is the origin plus the deck's float
// value, added in double.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dk::companion {

struct Origin {
  double x = 0.0;
  double y = 0.0;
};

// The lower-left corner of the points (x[i], y[i]) rounded down to whole
// units: the origin that --origin auto takes. Empty lists give (0, 0).
Origin lower_left_origin(const std::vector<double>& x, const std::vector<double>& y);

// "origin X Y", the numbers as the shortest texts that read back to them.
std::string origin_note(const Origin& o);

// The origin in the text that follows IOPT on its line, if that text holds
// "origin X Y" as written above.
std::optional<Origin> origin_in_note(std::string_view rest_of_line);

}  // namespace dk::companion
