// The echo of the parameters and the data at the head of the report.
#pragma once

#include "model/dataset.h"
#include "model/search.h"
#include "model/variogram.h"
#include "report/report.h"

namespace dk {

// ANGLE is shown in degrees, as read; NCLOSE as adjusted; the maxima are the
// data's own (the grid run replaces them only afterwards).
void echo(Report& report, const DataSet& data, const SearchParams& sp,
          const Variogram& vg, const Extent& extent);

}  // namespace dk
