// The working storage of one worker of the point loop.
#pragma once

#include "kriging/ksys.h"
#include "model/data_index.h"
#include "model/search.h"

namespace dk {

// Everything a worker reuses from one target point to the next lives here:
// the point loop makes one per worker and hands it to every point that
// worker estimates, so nothing is shared between threads and nothing is
// allocated per point. Per-thread caches belong here as well.
//
// The solution's NDRIFT carries over from point to point (see
// KrigingSolution); it is the same for every point of a run.
//
// Cache-line aligned, so that workers whose storage lies side by side never
// write to the same line.
struct alignas(64) WorkerStorage {
  NeighbourList list;
  KrigingSystem sys;
  KrigingSolution sol;
  SearchScratch scratch;

  // The plain engine's kernels: heapsort after every insertion, and the
  // reference kriging system (KSYS_reference: extended VGRAM, drift terms
  // and solver throughout).
  void use_reference_kernels() {
    list.heapsort_always = true;
    sys.reference = true;
  }
};

}  // namespace dk
