// The coordinate system a deck's data are in, named in the note on its
// first data line ("VALUE Y X: zinc of samples.gpkg layer samples, CRS
// EPSG:32631"), so that the exports place the results in it without being
// told.
#pragma once

#include <string>
#include <string_view>

namespace dk::companion {

// "CRS NAME", as the deck maker writes it into the data note.
std::string crs_note(const std::string& name);

// The NAME of such a note in the text that follows the first datum on its
// line; "" where it names none. The name ends at the note's next part
// (", where ...") or at the line's end.
std::string crs_in_note(std::string_view rest_of_line);

}  // namespace dk::companion
