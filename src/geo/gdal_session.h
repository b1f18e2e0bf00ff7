// GDAL as the companions use it: drivers registered once, and GDAL's own
// messages caught so that a failure becomes one line of the command's.
#pragma once

#include <string>

class GDALDriver;

namespace dk::geo {

// While one exists, GDAL's errors are kept here instead of being printed,
// its warnings are printed as this command's, its debug messages dropped.
class GdalSession {
 public:
  // `prog` prefixes the warnings printed.
  explicit GdalSession(std::string prog);
  ~GdalSession();
  GdalSession(const GdalSession&) = delete;
  GdalSession& operator=(const GdalSession&) = delete;

  // The first error GDAL reported since the last take ("" if none).
  std::string take_error();
  // Throws ToolFailure "FILE: GDAL's message" (the file's name quoted) if
  // GDAL reported an error since the last check.
  void check(const std::string& what);

 private:
  static void handler(int cls, int num, const char* msg);
  std::string prog_;
  std::string error_;
};

// A driver that writes raster files, by GDAL's short name (any case); null
// if GDAL has none of that name or it cannot write rasters.
GDALDriver* raster_writer(const std::string& name);

}  // namespace dk::geo
