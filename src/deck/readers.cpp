/*
 * Moves a deck's records, in a fixed order, into storage the caller owns, telling an optional
 * trace about each read. The first number, IOPT, decides whether anything more is read and whether
 * a grid record stands between the parameters and the data. The trace hooks run between the steps,
 * so they see the caller's records as they stand at that moment.
 */
#include "deck/readers.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "base/failure.h"

namespace dk {
namespace {

// One read of one record, told to the trace, if any.
void take(FreeFormatReader& deck, DeckTrace* trace, DeckRecord record,
          std::initializer_list<Target> targets) {
  if (trace) trace->reading(record);
  deck.read(targets);
  if (trace) trace->took(record, deck.last_read_span());
}

}  // namespace

void read_parameters(FreeFormatReader& deck, VariogramRecord& vg, SearchParams& sp,
                     DeckTrace* trace) {
  take(deck, trace, DeckRecord::Variogram, {&vg.NUGGET, &vg.SILL, &vg.RANGE, &vg.ANGLE, &vg.RATIO});
  take(deck, trace, DeckRecord::Search, {&sp.NCLOSE, &sp.RADIUS});
  if (sp.NCLOSE > kNcloseCap) sp.NCLOSE = kNcloseCap;
  take(deck, trace, DeckRecord::Istat, {&sp.ISTAT});
  derive_nmin(sp);
  if (trace) trace->parameters_set(sp);
}

void derive_nmin(SearchParams& sp) {
  const auto istat = static_cast<std::uint32_t>(sp.ISTAT);
  // Unsigned arithmetic makes the overflow wrap instead of being undefined. The raise below
  // follows the cap in read_parameters, so NCLOSE may end above it: ISTAT 6 gives NMIN 38 and
  // NCLOSE 39.
  sp.NMIN = static_cast<std::int32_t>(istat * istat + 2u);
  if (sp.NCLOSE <= sp.NMIN)
    sp.NCLOSE = static_cast<std::int32_t>(static_cast<std::uint32_t>(sp.NMIN) + 1u);
}

void read_data(FreeFormatReader& deck, DataRecordHolder& holder, DataSet& data, DataMaxima& maxima,
               DeckTrace* trace) {
  if (trace) trace->reading(DeckRecord::Datum);
  data.NDATA = 0;
  data.VALUE.clear();
  data.Y.clear();
  data.X.clear();
  while (deck.read({&holder.VALUE, &holder.Y, &holder.X}, /*end_branch=*/true)) {
    // Tested before the increment, so NDATA itself cannot overflow.
    if (data.NDATA == std::numeric_limits<std::int32_t>::max())
      fail_refuse("deck refused: more data records than a 32-bit count holds");
    ++data.NDATA;
    data.VALUE.push_back(holder.VALUE);
    data.Y.push_back(holder.Y);
    data.X.push_back(holder.X);
    // Told after the datum is stored and counted, so a trace sees NDATA 1 at the first record.
    if (trace) trace->took(DeckRecord::Datum, deck.last_read_span());
  }
  maxima = data_maxima(data);
}

// With no data both maxima stay at the starting value.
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

void read_grid_record(FreeFormatReader& deck, GridRecord& rec, DeckTrace* trace) {
  take(deck, trace, DeckRecord::Grid,
       {&rec.NROW, &rec.NCOL, &rec.YTOP, &rec.XRIGHT, &rec.DY, &rec.DX});
}

void read_deck(FreeFormatReader& deck, const DeckTargets& to, DeckTrace& trace) {
  take(deck, &trace, DeckRecord::Iopt, {&to.IOPT});
  if (to.IOPT != kCrossValidation && to.IOPT != kGridEstimation) return;
  read_parameters(deck, to.vg, to.sp, &trace);
  if (to.IOPT == kGridEstimation) read_grid_record(deck, to.grid, &trace);
  read_data(deck, to.holder, to.data, to.maxima, &trace);
}

}  // namespace dk
