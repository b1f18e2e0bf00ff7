/*
 * Reads the deck's parameter, grid and data records through one FreeFormatReader. The functions
 * share that reader's position, so calls must follow the deck's record order, with read_data last
 * because it reads on to the end of the deck.
 */
#include "deck/readers.h"

#include <cstddef>
#include <cstdint>
#include <limits>

#include "base/failure.h"

namespace dk {

void read_parameters(FreeFormatReader& deck, VariogramRecord& vg, SearchParams& sp) {
  deck.read({&vg.NUGGET, &vg.SILL, &vg.RANGE, &vg.ANGLE, &vg.RATIO});
  deck.read({&sp.NCLOSE, &sp.RADIUS});
  // The cap comes before derive_nmin, which may lift NCLOSE past it again: ISTAT 6 gives NMIN 38
  // and NCLOSE 39.
  if (sp.NCLOSE > kNcloseCap) sp.NCLOSE = kNcloseCap;
  deck.read({&sp.ISTAT});
  derive_nmin(sp);
}

void derive_nmin(SearchParams& sp) {
  // Squared as unsigned because signed overflow would be undefined.
  const auto istat = static_cast<std::uint32_t>(sp.ISTAT);
  sp.NMIN = static_cast<std::int32_t>(istat * istat + 2u);
  if (sp.NCLOSE <= sp.NMIN)
    sp.NCLOSE = static_cast<std::int32_t>(static_cast<std::uint32_t>(sp.NMIN) + 1u);
}

void read_data(FreeFormatReader& deck, DataRecordHolder& holder, DataSet& data,
               DataMaxima& maxima) {
  data.NDATA = 0;
  data.VALUE.clear();
  data.Y.clear();
  data.X.clear();
  while (deck.read({&holder.VALUE, &holder.Y, &holder.X}, /*end_branch=*/true)) {
    // Tested before the increment, so NDATA cannot overflow.
    if (data.NDATA == std::numeric_limits<std::int32_t>::max())
      fail_refuse("deck refused: more data records than a 32-bit count holds");
    ++data.NDATA;
    data.VALUE.push_back(holder.VALUE);
    data.Y.push_back(holder.Y);
    data.X.push_back(holder.X);
  }
  maxima = data_maxima(data);
}

DataMaxima data_maxima(const DataSet& data) {
  DataMaxima maxima;
  maxima.XMAX = -73057.0f;
  maxima.YMAX = -73057.0f;
  for (std::int32_t i = 1; i <= data.NDATA; ++i) {
    if (data.x(i) > maxima.XMAX) maxima.XMAX = data.x(i);
    if (data.y(i) > maxima.YMAX) maxima.YMAX = data.y(i);
  }
  return maxima;
}

void read_grid_record(FreeFormatReader& deck, GridRecord& rec) {
  deck.read({&rec.NROW, &rec.NCOL, &rec.YTOP, &rec.XRIGHT, &rec.DY, &rec.DX});
}

}  // namespace dk
