/*
 * Writes the variogram, search parameters, data and maxima to the report; the order of the calls
 * is the order on the page.
 */
#include "deck/echo.h"

#include "report/layouts.h"

namespace dk {

void echo(Report& report, const DataSet& data, const SearchParams& sp, const VariogramRecord& vg,
          const DataMaxima& maxima) {
  write_variogram_block(report, vg.NUGGET, vg.SILL, vg.RANGE, vg.ANGLE, vg.RATIO);
  write_estimation_block(report, sp.NCLOSE, sp.RADIUS, sp.ISTAT);
  // Indices start at 1; with NDATA 0 no line is written.
  for (std::int32_t i = 1; i <= data.NDATA; ++i)
    write_data_line(report, data.value(i), data.y(i), data.x(i));
  write_max_coords_block(report, maxima.XMAX, maxima.YMAX);
}

}  // namespace dk
