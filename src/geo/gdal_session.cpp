#include "geo/gdal_session.h"

#include <cpl_error.h>
#include <gdal_priv.h>

#include <cstdio>

#include "companion/cli.h"
#include "companion/quoting.h"

namespace dk::geo {

GdalSession::GdalSession(std::string prog) : prog_(std::move(prog)) {
  GDALAllRegister();
  CPLPushErrorHandlerEx(
      [](CPLErr cls, CPLErrorNum num, const char* msg) {
        handler(static_cast<int>(cls), static_cast<int>(num), msg);
      },
      this);
}

GdalSession::~GdalSession() { CPLPopErrorHandler(); }

void GdalSession::handler(int cls, int, const char* msg) {
  // A warning says what GDAL did not do as asked (a creation option it does
  // not know, say); the output is still written.
  auto* self = static_cast<GdalSession*>(CPLGetErrorHandlerUserData());
  if (cls == CE_Warning && self)
    std::fprintf(stderr, "%s: warning: %s\n", self->prog_.c_str(), msg ? msg : "");
  if (cls < CE_Failure) return;
  if (self && self->error_.empty()) self->error_ = msg ? msg : "unknown error";
}

std::string GdalSession::take_error() {
  std::string e;
  e.swap(error_);
  return e;
}

void GdalSession::check(const std::string& what) {
  const std::string e = take_error();
  if (!e.empty()) throw companion::ToolFailure(companion::quoted_name(what) + ": " + e);
}

GDALDriver* raster_writer(const std::string& name) {
  GDALDriver* drv = GetGDALDriverManager()->GetDriverByName(name.c_str());
  if (!drv || !drv->GetMetadataItem(GDAL_DCAP_RASTER)) return nullptr;
  if (!drv->GetMetadataItem(GDAL_DCAP_CREATE) && !drv->GetMetadataItem(GDAL_DCAP_CREATECOPY))
    return nullptr;
  // In memory only, or a description of other files: no file of its own.
  const std::string n = drv->GetDescription();
  if (n == "MEM" || n == "VRT") return nullptr;
  return drv;
}

}  // namespace dk::geo
