// The echo of the parameters and the data at the head of the report.
#pragma once

#include "deck/readers.h"
#include "model/dataset.h"
#include "model/search.h"
#include "model/variogram.h"
#include "report/report.h"

namespace dk {

// The variogram record as read (ANGLE in degrees), NCLOSE as adjusted, the
// data and their maxima.
void echo(Report& report, const DataSet& data, const SearchParams& sp, const VariogramRecord& vg,
          const DataMaxima& maxima);

}  // namespace dk
