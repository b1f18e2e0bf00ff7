/*
 * Decides what the output becomes: a kind and, for rasters, the driver's name as GDAL spells it. A
 * name given with -of decides alone, and the output's extension is then never looked at. Without
 * one the extension is matched in lower case, first against the fixed choices and then against
 * GDAL's list of writers, where exactly one match is accepted.
 */
#include "exporter/formats.h"

#include <gdal_priv.h>

#include <cctype>
#include <sstream>
#include <vector>

#include "companion/cli.h"
#include "companion/paths.h"
#include "companion/quoting.h"
#include "geo/gdal_session.h"

namespace dk::exporter {

using geo::GdalSession;
using geo::raster_writer;

namespace {

std::string lower(std::string s) {
  // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
  // hence the cast.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The extension without its dot, lower case ("" when there is none).
std::string extension_of(const std::string& path) {
  const std::string ext = companion::extension(path);
  // "map.TIFF" gives ".TIFF" and then "tiff", the form writers_for expects.
  return ext.empty() ? "" : lower(ext.substr(1));
}

std::vector<std::string> writers_for(const std::string& ext) {
  std::vector<std::string> found;
  GDALDriverManager* dm = GetGDALDriverManager();
  for (int i = 0; i < dm->GetDriverCount(); ++i) {
    GDALDriver* d = dm->GetDriver(i);
    if (!raster_writer(d->GetDescription())) continue;
    // GDAL_DMD_EXTENSIONS is a blank-separated list; GDAL_DMD_EXTENSION, a single extension, is
    // read only when the list is absent. A driver with neither can be chosen by -of alone.
    const char* exts = d->GetMetadataItem(GDAL_DMD_EXTENSIONS);
    if (!exts) exts = d->GetMetadataItem(GDAL_DMD_EXTENSION);
    if (!exts) continue;
    std::istringstream words{std::string(exts)};
    for (std::string w; words >> w;) {
      if (lower(w) == ext) {
        found.push_back(d->GetDescription());
        // A driver counts once even if it lists the extension twice; a second entry would make a
        // lone writer look ambiguous.
        break;
      }
    }
  }
  return found;
}

}  // namespace

OutputFormat choose_format(const std::string& output, const std::string& name) {
  GdalSession gdal("driftkrig-export");
  if (!name.empty()) {
    const std::string n = lower(name);
    if (n == "csv") return {OutputKind::csv, ""};
    if (n == "png") return {OutputKind::png, ""};
    if (GDALDriver* d = raster_writer(name)) return {OutputKind::raster, d->GetDescription()};
    throw companion::ToolFailure("unknown output format: " + name +
                                 " (CSV, PNG or a GDAL raster format that GDAL can write)");
  }
  const std::string ext = extension_of(output);
  if (ext == "csv") return {OutputKind::csv, ""};
  if (ext == "png") return {OutputKind::png, ""};
  // Settled before the lookup, because GDAL's COG driver claims these extensions too and the
  // choice could come out ambiguous.
  if (ext == "tif" || ext == "tiff") return {OutputKind::raster, "GTiff"};
  if (ext.empty())
    throw companion::ToolFailure(companion::quoted_name(output) +
                                 ": no extension to tell the format by: name one with -of");
  const std::vector<std::string> writers = writers_for(ext);
  if (writers.size() == 1) return {OutputKind::raster, writers[0]};
  if (writers.empty())
    throw companion::ToolFailure(companion::quoted_name(output) + ": unknown output format " +
                                 companion::quoted_name("." + ext) + ": name one with -of");
  std::string list;
  for (const auto& w : writers) list += (list.empty() ? "" : ", ") + w;
  throw companion::ToolFailure(companion::quoted_name(output) + ": " +
                               companion::quoted_name("." + ext) + " fits several formats (" +
                               list + "): name one with -of");
}

}  // namespace dk::exporter
