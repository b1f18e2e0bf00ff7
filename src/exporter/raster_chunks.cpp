/*
 * Buffers grid records as float pixels and writes them to a GDAL dataset one chunk of whole rows
 * at a time. add() places each record and calls advance() until the buffered chunk is the record's
 * own; finish() must follow the last record to write what remains. Chunks are passed in one
 * direction only, so records must arrive in chunk order.
 */
#include "exporter/raster_chunks.h"

#include <gdal_priv.h>

#include <algorithm>
#include <new>

#include "companion/cli.h"
#include "companion/quoting.h"

namespace dk::exporter {

// The dataset, frame, session and name are held by reference and must outlive this object.
RasterChunks::RasterChunks(GDALDataset& ds, const GridFrame& frame, Bands bands,
                           std::size_t chunk_bytes, geo::GdalSession& gdal,
                           const std::string& out_name)
    : ds_(ds), frame_(frame), bands_(bands), gdal_(gdal), out_name_(out_name) {
  nbands_ = bands == Bands::both ? 2 : 1;
  const std::size_t row_bytes = static_cast<std::size_t>(frame.ncol) * nbands_ * sizeof(float);
  std::int64_t rows = static_cast<std::int64_t>(std::max<std::size_t>(1, chunk_bytes / row_bytes));
  int block_x = 0, block_y = 0;
  ds.GetRasterBand(1)->GetBlockSize(&block_x, &block_y);
  // With 10 rows affordable and blocks of 4, this keeps 8, so no block is split between two
  // chunks.
  if (block_y > 1 && rows > block_y) rows -= rows % block_y;  // whole blocks
  rows_ = std::min<std::int64_t>(rows, frame.nrow);
  // Rounds up: 10 rows in chunks of 4 make 3 chunks, the last with 2 rows.
  chunks_ = (frame.nrow + rows_ - 1) / rows_;
  plane_ = static_cast<std::size_t>(rows_ * frame.ncol);
  try {
    buf_.assign(plane_ * nbands_, kNoData);
  } catch (const std::bad_alloc&) {
    throw companion::ToolFailure(
        companion::quoted_name(out_name) + ": not enough memory for " + std::to_string(rows_) +
        (rows_ == 1 ? " raster row of " : " raster rows of ") + std::to_string(frame.ncol) +
        " nodes (" + std::to_string(plane_ * nbands_ * sizeof(float)) +
        " bytes), the least the raster is written in");
  }
  current_ = frame.flip_rows ? chunks_ - 1 : 0;
}

void RasterChunks::add(std::int32_t row, std::int32_t col, float estimate, float variance) {
  const std::int64_t pr = frame_.pixel_row(row);
  const std::int64_t chunk = pr / rows_;
  while (chunk != current_) advance();
  // The row within the chunk times the width, plus the column; with both bands, the variance lies
  // one plane further on.
  const std::size_t at =
      static_cast<std::size_t>((pr - current_ * rows_) * frame_.ncol + frame_.pixel_col(col));
  switch (bands_) {
    case Bands::both:
      buf_[at] = estimate;
      buf_[plane_ + at] = variance;
      break;
    case Bands::estimate: buf_[at] = estimate; break;
    case Bands::variance: buf_[at] = variance; break;
  }
}

void RasterChunks::finish() {
  while (current_ >= 0 && current_ < chunks_) advance();
}

void RasterChunks::advance() {
  const std::int64_t first = current_ * rows_;
  const int n = static_cast<int>(std::min<std::int64_t>(rows_, frame_.nrow - first));
  const int w = static_cast<int>(frame_.ncol);
  // The band spacing stays a full plane even when the last chunk has fewer rows, matching where
  // add() put the variance.
  CPLErr err =
      ds_.RasterIO(GF_Write, 0, static_cast<int>(first), w, n, buf_.data(), w, n, GDT_Float32,
                   nbands_, nullptr, sizeof(float), static_cast<GSpacing>(w) * sizeof(float),
                   static_cast<GSpacing>(plane_) * sizeof(float), nullptr);
  // Written blocks go to the file at once, so memory stays that of a chunk.
  // A failure to write them shows only in the bands' flush (the dataset's
  // own returns nothing before GDAL 3.7).
  for (int b = 1; err == CE_None && b <= nbands_; ++b)
    err = ds_.GetRasterBand(b)->FlushCache(false);
  if (err == CE_None) ds_.FlushCache(false);
  // A driver need not post a message with its failure.
  if (err != CE_None) {
    const std::string e = gdal_.take_error();
    throw companion::ToolFailure(companion::quoted_name(out_name_) + ": " +
                                 (e.empty() ? "GDAL could not write raster rows " +
                                                  std::to_string(first + 1) + " to " +
                                                  std::to_string(first + n)
                                            : e));
  }
  // Catches an error GDAL reported though the calls above returned CE_None.
  gdal_.check(out_name_);
  // Without this, nodes lacking a record would repeat the previous chunk's values.
  std::fill(buf_.begin(), buf_.end(), kNoData);
  // Ends at -1 or chunks_, hence both bounds in finish().
  current_ += frame_.flip_rows ? -1 : 1;
}

}  // namespace dk::exporter
