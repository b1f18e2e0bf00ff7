// A raster write that GDAL does not complete ends the export, whether or not
// the driver says why.
#include "exporter/raster_chunks.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include "companion/cli.h"

namespace dk::exporter {
namespace {

// Picks the stage at which a write fails: in the dataset's IRasterIO call itself, or later, when
// GDAL hands a cached block to the band.
enum class Fault { none, rasterio, write_block };

// Rows of single-row blocks that fail where asked, silently, as a driver
// may fail.
class QuietBand : public GDALRasterBand {
 public:
  QuietBand(GDALDataset* ds, int band, Fault fault) : fault_(fault) {
    poDS = ds;
    nBand = band;
    nRasterXSize = ds->GetRasterXSize();
    nRasterYSize = ds->GetRasterYSize();
    eDataType = GDT_Float32;
    // GDAL refuses RasterIO writes to a band or dataset not open for update, so both classes set
    // this.
    eAccess = GA_Update;
    nBlockXSize = nRasterXSize;
    nBlockYSize = 1;
  }

 protected:
  CPLErr IReadBlock(int, int, void* data) override {
    std::fill_n(static_cast<float*>(data), nBlockXSize, 0.0f);
    return CE_None;
  }
  CPLErr IWriteBlock(int, int, void*) override {
    // GDAL's block cache can hold written rows, so this failure may surface only at a flush, after
    // RasterIO has reported success.
    return fault_ == Fault::write_block ? CE_Failure : CE_None;
  }

 private:
  Fault fault_;
};

class QuietDataset : public GDALDataset {
 public:
  QuietDataset(int width, int height, int bands, Fault fault) : fault_(fault) {
    nRasterXSize = width;
    nRasterYSize = height;
    eAccess = GA_Update;
    // The raster size must be set before this loop, as each band copies it from the dataset. Bands
    // count from 1, and SetBand passes their ownership to the dataset.
    for (int b = 1; b <= bands; ++b) SetBand(b, new QuietBand(this, b, fault));
  }

 protected:
  CPLErr IRasterIO(GDALRWFlag rw, int x, int y, int w, int h, void* data, int bw, int bh,
                   GDALDataType type, int nbands, int* bands, GSpacing pixel, GSpacing line,
                   GSpacing band, GDALRasterIOExtraArg* extra) override {
    // Returns before the base class runs, so no pixel reaches a band's block; no CPLError is
    // raised either.
    if (fault_ == Fault::rasterio) return CE_Failure;
    return GDALDataset::IRasterIO(rw, x, y, w, h, data, bw, bh, type, nbands, bands, pixel, line,
                                  band, extra);
  }

 private:
  Fault fault_;
};

TEST(RasterChunks, AWriteGdalDoesNotCompleteIsAFailureWithOrWithoutAMessage) {
  struct Case {
    const char* name;
    Fault fault;
    const char* message;  // "" for none
  };
  const Case cases[] = {
      {"written", Fault::none, ""},
      {"RasterIO fails", Fault::rasterio, "out.tif: GDAL could not write raster rows 1 to 4"},
      {"a block fails at the flush", Fault::write_block,
       "out.tif: GDAL could not write raster rows 1 to 4"},
  };
  GridRecord g;
  g.NROW = 4;
  g.NCOL = 5;
  g.YTOP = 40;
  g.XRIGHT = 50;
  g.DY = g.DX = 10;
  const GridFrame frame = grid_frame(g);
  const std::string name = "out.tif";
  for (const Case& c : cases) {
    geo::GdalSession gdal("driftkrig-export");
    QuietDataset ds(5, 4, 2, c.fault);
    // Stays empty unless a ToolFailure is caught, which is how the fault-free case matches "".
    std::string message;
    try {
      // Four rows of 5 nodes in two float bands take 4 * 5 * 2 * 4 = 160 bytes, far below this 1
      // MiB limit, hence "rows 1 to 4" in the expected messages.
      RasterChunks chunks(ds, frame, Bands::both, std::size_t{1} << 20, gdal, name);
      chunks.add(1, 1, 1.5f, 0.25f);
      chunks.finish();
    } catch (const companion::ToolFailure& e) {
      message = e.what();
    }
    EXPECT_EQ(message, c.message) << c.name;
  }
}

}  // namespace
}  // namespace dk::exporter
