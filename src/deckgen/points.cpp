/*
 * Reads point samples from a vector source through GDAL into parallel arrays of coordinates,
 * values and feature ids. read_points opens the source, settles the layer and the value field,
 * sets up the filter and any reprojection, and then walks the features once. A CSV may be opened a
 * second time with its coordinate columns named. Problems with the source, a geometry or a
 * projection end the run as ToolFailure, while features with an unusable value are counted by kind
 * and left out.
 */
#include "deckgen/points.h"

#include <sys/stat.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <gdal_priv.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include "companion/cli.h"
#include "companion/quoting.h"
#include "deckgen/options.h"
#include "geo/crs_name.h"
#include "geo/gdal_session.h"

namespace dk::deckgen {
namespace {

using companion::ToolFailure;

// Lets unique_ptr close a dataset with GDALClose. Layers belong to their dataset, so an OGRLayer
// pointer is good only while its Dataset lives.
struct DatasetCloser {
  void operator()(GDALDataset* d) const { GDALClose(d); }
};
using Dataset = std::unique_ptr<GDALDataset, DatasetCloser>;

// Where a CSV has no geometry column: its coordinate columns, as named, or by
// the usual names.
Dataset open_source(const PointQuery& q, geo::GdalSession& gdal, bool csv_columns) {
  CPLStringList opts;
  if (csv_columns) {
    opts.SetNameValue("X_POSSIBLE_NAMES",
                      q.x_column.empty()
                          ? "x,X,easting,Easting,EASTING,lon,Lon,LON,longitude,Longitude"
                          : q.x_column.c_str());
    opts.SetNameValue("Y_POSSIBLE_NAMES",
                      q.y_column.empty()
                          ? "y,Y,northing,Northing,NORTHING,lat,Lat,LAT,latitude,Latitude"
                          : q.y_column.c_str());
    // The coordinate columns are dropped from the fields and the others get detected types. A CSV
    // with x, y and grade then has grade as its one numeric field, which choose_field can find
    // without --value.
    opts.SetNameValue("KEEP_GEOM_COLUMNS", "NO");
    opts.SetNameValue("AUTODETECT_TYPE", "YES");
  }
  // The options above belong to the CSV driver, so no other driver may take this open.
  const char* const csv_only[] = {"CSV", nullptr};
  Dataset ds(GDALDataset::Open(q.source.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                               csv_columns ? csv_only : nullptr, opts.List(), nullptr));
  if (!ds) {
    const std::string e = gdal.take_error();
    // A name that leads to nothing says so, as every tool does.
    struct stat st;
    // stat sets errno anew, so the reason given is that of the path and not one left over from
    // GDAL. Names that are not files but that GDAL can open never get here.
    if (::stat(q.source.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
      throw ToolFailure(companion::quoted_name(q.source) + ": " + std::strerror(errno));
    throw ToolFailure(companion::quoted_name(q.source) + ": " +
                      (e.empty() ? "not a vector source GDAL can read" : e));
  }
  // Messages from an open that succeeded are dropped, or the check after the read loop would
  // report them as a failed read.
  gdal.take_error();
  return ds;
}

std::string layer_names(GDALDataset& ds) {
  std::string s;
  for (int i = 0; i < ds.GetLayerCount(); ++i)
    s += (i ? ", " : "") + std::string(ds.GetLayer(i)->GetName());
  return s;
}

OGRLayer* choose_layer(GDALDataset& ds, const PointQuery& q) {
  if (!q.layer.empty()) {
    OGRLayer* l = ds.GetLayerByName(q.layer.c_str());
    if (!l)
      throw ToolFailure(companion::quoted_name(q.source) + ": no layer '" + q.layer +
                        "' (layers: " + layer_names(ds) + ")");
    return l;
  }
  if (ds.GetLayerCount() == 0) throw ToolFailure(companion::quoted_name(q.source) + ": no layers");
  if (ds.GetLayerCount() > 1)
    throw ToolFailure(companion::quoted_name(q.source) + ": several layers (" + layer_names(ds) +
                      "): choose one with --layer");
  return ds.GetLayer(0);
}

bool numeric(OGRFieldType t) { return t == OFTInteger || t == OFTInteger64 || t == OFTReal; }

int choose_field(OGRLayer& layer, const PointQuery& q) {
  OGRFeatureDefn* defn = layer.GetLayerDefn();
  std::string names;
  for (int i = 0; i < defn->GetFieldCount(); ++i)
    names += (i ? ", " : "") + std::string(defn->GetFieldDefn(i)->GetNameRef());
  if (!q.value_field.empty()) {
    const int i = defn->GetFieldIndex(q.value_field.c_str());
    if (i < 0)
      throw ToolFailure(companion::quoted_name(q.source) + ": layer " + layer.GetName() +
                        " has no field '" + q.value_field +
                        "' (fields: " + (names.empty() ? "none" : names) + ")");
    return i;
  }
  int found = -1, count = 0;
  for (int i = 0; i < defn->GetFieldCount(); ++i)
    if (numeric(defn->GetFieldDefn(i)->GetType())) found = i, ++count;
  // found holds the last numeric field seen and means something only when count is 1; otherwise
  // the choice is left to the user, with the field names listed.
  if (count != 1)
    throw ToolFailure(companion::quoted_name(q.source) + ": " +
                      (count == 0 ? "no numeric field" : "several numeric fields") + " (fields: " +
                      (names.empty() ? "none" : names) + "): name the value with --value");
  return found;
}

// A field's value as a number, or why not.
enum class Reading { number, null, not_number };
// Unset, null and blank fields all count as null. Text must be a number from end to end apart from
// spaces: " 12.5 " gives 12.5 and "12.5 m" is not_number. The result may still be infinite or NaN,
// as from "1e999" or "nan"; the caller sorts those out. v is meaningful only when the result is
// number.
Reading field_number(OGRFeature& f, int i, OGRFieldType type, double& v) {
  if (!f.IsFieldSetAndNotNull(i)) return Reading::null;
  if (numeric(type)) {
    v = f.GetFieldAsDouble(i);
    return Reading::number;
  }
  const char* text = f.GetFieldAsString(i);
  while (*text == ' ') ++text;
  if (*text == '\0') return Reading::null;
  char* end = nullptr;
  errno = 0;
  v = std::strtod(text, &end);
  while (*end == ' ') ++end;
  return end != text && *end == '\0' ? Reading::number : Reading::not_number;
}

}  // namespace

Points read_points(const PointQuery& q) {
  // Declared before the dataset, so it is destroyed after the dataset has been closed.
  geo::GdalSession gdal(kProgramName);
  Dataset ds = open_source(q, gdal, false);
  OGRLayer* layer = choose_layer(*ds, q);
  const bool csv = EQUAL(ds->GetDriverName(), "CSV");
  if (!q.x_column.empty() && !csv)
    throw ToolFailure(companion::quoted_name(q.source) +
                      ": --x and --y name a CSV's columns; this is a " + ds->GetDriverName() +
                      " source");
  // A CSV: its coordinate columns as named, or without a geometry column
  // by the usual names.
  if (csv && (!q.x_column.empty() || layer->GetLayerDefn()->GetGeomFieldCount() == 0)) {
    // The assignment closes the first dataset and its layers with it, so the layer must be chosen
    // again before it is used.
    ds = open_source(q, gdal, true);
    layer = choose_layer(*ds, q);
    if (layer->GetLayerDefn()->GetGeomFieldCount() == 0)
      throw ToolFailure(companion::quoted_name(q.source) +
                        (q.x_column.empty()
                             ? ": no geometry and no columns named x and y: name them "
                               "with --x and --y"
                             : ": no columns '" + q.x_column + "' and '" + q.y_column + "'"));
  }
  if (layer->GetLayerDefn()->GetGeomFieldCount() == 0)
    throw ToolFailure(companion::quoted_name(q.source) + ": layer " + layer->GetName() +
                      " has no geometry");

  Points p;
  p.layer = layer->GetName();
  // Must follow the reopening above, since the CSV options change which fields there are and their
  // types.
  const int field = choose_field(*layer, q);
  OGRFieldDefn* fdef = layer->GetLayerDefn()->GetFieldDefn(field);
  p.field = fdef->GetNameRef();
  const OGRFieldType ftype = fdef->GetType();
  if (!q.where.empty() && layer->SetAttributeFilter(q.where.c_str()) != OGRERR_NONE) {
    const std::string e = gdal.take_error();
    throw ToolFailure(companion::quoted_name(q.source) + ": --where '" + q.where +
                      "': " + (e.empty() ? "not a valid filter" : e));
  }

  const OGRSpatialReference* src = layer->GetSpatialRef();
  std::unique_ptr<OGRSpatialReference> dst;
  std::unique_ptr<OGRCoordinateTransformation> ct;
  // The layer's own reference is const and stays the layer's, so the axis order is set on a copy.
  OGRSpatialReference src_copy;
  if (!q.t_srs.empty()) {
    if (!src)
      throw ToolFailure(companion::quoted_name(q.source) +
                        ": the points have no CRS to reproject from (--t_srs)");
    dst = std::make_unique<OGRSpatialReference>();
    if (dst->SetFromUserInput(q.t_srs.c_str()) != OGRERR_NONE)
      throw ToolFailure("--t_srs '" + q.t_srs + "': not a coordinate reference system GDAL knows");
    gdal.take_error();
    src_copy = *src;
    // Keeps x as easting or longitude and y as northing or latitude on both sides. Without it a
    // CRS defined with latitude first, such as EPSG:4326, would have its coordinates swapped.
    src_copy.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    dst->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    ct.reset(OGRCreateCoordinateTransformation(&src_copy, dst.get()));
    if (!ct) {
      const std::string e = gdal.take_error();
      throw ToolFailure("--t_srs '" + q.t_srs + "': " + (e.empty() ? "no transformation" : e));
    }
    p.crs = geo::crs_name(dst.get());
    p.geographic = dst->IsGeographic();
  } else {
    p.crs = geo::crs_name(src);
    p.geographic = src && src->IsGeographic();
  }

  layer->ResetReading();
  for (;;) {
    std::unique_ptr<OGRFeature> f(layer->GetNextFeature());
    if (!f) break;
    const OGRGeometry* g = f->GetGeometryRef();
    const std::string id = std::to_string(f->GetFID());
    // A feature without a point stops the run, while one with an unusable value is only skipped.
    // The geometry is tested first, so a feature that lacks both still fails.
    if (!g || g->IsEmpty())
      throw ToolFailure(companion::quoted_name(q.source) + ": feature " + id + " has no geometry");
    // wkbFlatten strips the Z and M variants, so a 3D point passes and its height is ignored. A
    // multipoint is refused even when it holds a single point.
    if (wkbFlatten(g->getGeometryType()) != wkbPoint)
      throw ToolFailure(companion::quoted_name(q.source) + ": feature " + id + " is a " +
                        g->getGeometryName() + ", not a point");
    double v = 0;
    const Reading r = field_number(*f, field, ftype, v);
    if (r == Reading::null) {
      ++p.null_values;
      continue;
    }
    if (r == Reading::not_number) {
      ++p.not_numbers;
      continue;
    }
    // The limit is that of a float, though the value is kept as a double. The comparison is
    // negated so that NaN, which compares false with everything, is caught along with infinities
    // and numbers such as 1e39.
    if (!(std::fabs(v) <= FLT_MAX)) {
      ++p.not_finite;
      continue;
    }
    const auto* pt = g->toPoint();
    double x = pt->getX(), y = pt->getY();
    if (ct && !ct->Transform(1, &x, &y))
      throw ToolFailure(companion::quoted_name(q.source) + ": feature " + id +
                        " cannot be reprojected to " + q.t_srs);
    if (!std::isfinite(x) || !std::isfinite(y))
      throw ToolFailure(companion::quoted_name(q.source) + ": feature " + id +
                        " has coordinates that are not finite");
    // The four vectors grow together: one index stands for the same feature in all of them.
    p.x.push_back(x);
    p.y.push_back(y);
    p.value.push_back(v);
    p.fid.push_back(f->GetFID());
  }
  // GetNextFeature returns null both at the end and on an error, so the collected messages are
  // what tells a complete read from one cut short.
  if (const std::string e = gdal.take_error(); !e.empty())
    throw ToolFailure(companion::quoted_name(q.source) + ": " + e);
  // The message names what may have emptied the set: the filter if there was one, and unusable
  // values if any were counted.
  if (p.x.empty())
    throw ToolFailure(
        companion::quoted_name(q.source) + ": no points left" +
        (q.where.empty() ? "" : " after --where") +
        (p.null_values + p.not_numbers + p.not_finite > 0 ? " with a usable value" : ""));
  return p;
}

}  // namespace dk::deckgen
