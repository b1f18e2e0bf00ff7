/*
 * Asks with a null key for the authority and code of the whole system, falling back to its name
 * unless both exist.
 */
#include "geo/crs_name.h"

#include <ogr_spatialref.h>

namespace dk::geo {

std::string crs_name(const OGRSpatialReference* srs) {
  if (!srs) return "";
  const char* auth = srs->GetAuthorityName(nullptr);
  const char* code = srs->GetAuthorityCode(nullptr);
  if (auth && code) return std::string(auth) + ":" + code;
  const char* name = srs->GetName();
  return name ? name : "";
}

}  // namespace dk::geo
