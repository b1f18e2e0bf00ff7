// A coordinate reference system's short name, for notes and messages.
#pragma once

#include <string>

class OGRSpatialReference;

namespace dk::geo {

// "EPSG:32631" where it has an authority code, else its name; "" for none.
std::string crs_name(const OGRSpatialReference* srs);

}  // namespace dk::geo
