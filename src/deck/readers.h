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
void read_parameters(FreeFormatReader& deck, VariogramRecord& vg, SearchParams& sp);

// The part of it that derives from ISTAT: NMIN = ISTAT*ISTAT + 2 in 32-bit
// arithmetic that wraps (the drift order is not checked), and NCLOSE raised
// to NMIN + 1 when it is not above NMIN.
void derive_nmin(SearchParams& sp);

// Receives VALUE, Y, X of each data record before it is stored. It is not
// cleared between records, so a null field repeats the previous record's
// value (0 for the first record).
struct DataRecordHolder {
  float VALUE = 0.0f;
  float Y = 0.0f;
  float X = 0.0f;
};

// The largest data coordinates, as the echo shows them. Not the drift's
// scale: the runs decide that (see Extent).
struct DataMaxima {
  float XMAX = 0.0f;
  float YMAX = 0.0f;
};

// Data records to the end of the deck into `data`, whatever it held before:
// record k is datum k, NDATA counts them from 0. Then XMAX and YMAX of the
// data, starting from -73057.0 with strict comparisons. A record cut short
// by the end is dropped.
void read_data(FreeFormatReader& deck, DataRecordHolder& holder, DataSet& data,
               DataMaxima& maxima);

// XMAX and YMAX of data given otherwise than by a deck, by the same rule.
DataMaxima data_maxima(const DataSet& data);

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
