// What the drift terms divide x and y by, for each kind of run. Every run of
// the kriging (the program's, the bindings', the companions') takes it from
// here, so that all estimate with the program's drift.
#pragma once

#include "deck/readers.h"
#include "model/dataset.h"

namespace dk {

// A grid run: the grid's upper right corner (the echo still shows the
// data's maxima).
inline Extent grid_drift_scale(const GridRecord& rec) { return Extent{rec.XRIGHT, rec.YTOP}; }

// A cross-validation run: the data's maxima, as echoed.
inline Extent cv_drift_scale(const DataMaxima& maxima) { return Extent{maxima.XMAX, maxima.YMAX}; }
// The same for data given otherwise than by a deck.
inline Extent cv_drift_scale(const DataSet& data) { return cv_drift_scale(data_maxima(data)); }

}  // namespace dk
