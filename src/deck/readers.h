// The parameter reader and the data reader of the input deck.
#pragma once

#include <cstdint>

#include "deck/free_format.h"
#include "model/dataset.h"
#include "model/search.h"
#include "model/variogram.h"

namespace dk {

// Variogram record, then NCLOSE and RADIUS, then ISTAT; NCLOSE capped at 30,
// NMIN = ISTAT*ISTAT + 2 (wrapping 32-bit), NCLOSE raised above NMIN.
void read_parameters(FreeFormatReader& deck, Variogram& vg, SearchParams& sp);

// Receives VALUE, Y, X of each data record before it is stored. It is not
// cleared between records, so a null field repeats the previous record's
// value (0 for the first record).
struct DataRecordHolder {
  float VALUE = 0.0f;
  float Y = 0.0f;
  float X = 0.0f;
};

// Data records to the end of the deck, appended to `data` (counting NDATA up
// from its value on entry); then XMAX and YMAX of all the data, starting from
// -73057.0 with strict comparisons. A record cut short by the end is dropped.
void read_data(FreeFormatReader& deck, DataRecordHolder& holder, DataSet& data,
               Extent& extent);

// The grid record as read: row 1 is the top row, column 1 the leftmost.
struct GridRecord {
  std::int32_t NROW = 0;
  std::int32_t NCOL = 0;
  float YTOP = 0.0f;
  float XRIGHT = 0.0f;
  float DY = 0.0f;
  float DX = 0.0f;
};

// NROW NCOL YTOP XRIGHT DY DX, in one read.
void read_grid_record(FreeFormatReader& deck, GridRecord& rec);

}  // namespace dk
