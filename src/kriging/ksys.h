// Universal kriging system with polynomial drift, and the estimate and
// kriging variance formed from its solution.
//
// Glossary (unknowns and equations in this order, N = NFOUND + NDRIFT):
//   A      kriging matrix, 50 x 50 column-major: the neighbour block holds
//          covariances C(P_i, P_j) = SILL - VGRAM(P_i, P_j) with SILL on the
//          diagonal; the border holds the drift terms f_m(P_i); the
//          condition-by-condition block is zero.
//   RHS    right-hand side: C(target, P_k) for the neighbours, then the
//          drift terms f_m(target); f_1 = 1.
//   W      solution: the weights w_k of the neighbours, then the multipliers
//          mu_m of the unbiasedness conditions.
//   NDRIFT number of conditions: 1, 3, 6, 10 for drift order ISTAT 0..3.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "kriging/datum_drift_terms.h"
#include "kriging/previous_pairs.h"
#include "kriging/solve.h"
#include "model/dataset.h"
#include "model/search.h"
#include "model/variogram.h"

namespace dk {

// The system's arrays hold N = NFOUND + NDRIFT unknowns without a check at
// run time, because NFOUND <= NCLOSE and the readers bound NCLOSE:
// - drift order 0..3: NDRIFT is at most 10 (order 3), and NCLOSE at most the
//   reader's cap (raising it to NMIN + 1 = ISTAT^2 + 3 stays below the cap);
// - any other order: NDRIFT stays 0, and NCLOSE is refused above kMaxNclose.
inline constexpr std::int32_t kMaxDriftConditions = 10;
static_assert(3 * 3 + 3 <= kNcloseCap, "NMIN + 1 of drift order 3 must not pass the cap");
static_assert(kNcloseCap + kMaxDriftConditions <= kMaxUnknowns,
              "a drift order 0..3 system must fit the kriging arrays");
static_assert(kMaxNclose <= kMaxUnknowns, "a system without drift must fit the kriging arrays");
static_assert(kMaxNclose < kListSlots, "the search uses one list slot beyond NCLOSE");

// Fixed storage of the system, overwritten by every KSYS call.
struct KrigingSystem {
  // The matrix of the last call and, in the fast KSYS, the one before, in
  // turn: a call builds into the other one (or into the same again, for the
  // same list) and takes covariances over from the one before in place. The
  // reference builds into matrices[current] every time.
  std::array<std::array<float, kLd * kMaxUnknowns>, 2> matrices{};
  std::int32_t current = 0;  // matrices[current] is the last one built
  // What each matrix holds besides its neighbour block: the rows and
  // columns of the conditions of `nterms` terms under `extent` for its
  // `nfound` neighbours, once they are complete.
  struct Conditions {
    bool complete = false;
    std::int32_t nfound = 0;
    std::int32_t nterms = 0;
    Extent extent;
  };
  std::array<Conditions, 2> conditions{};
  const float* A() const { return matrices[static_cast<std::size_t>(current)].data(); }
  std::array<float, kMaxUnknowns> rhs{};
  std::array<Point, kListSlots + 1> points{};  // the last call's neighbours, from 1
  Solver solver;
  PreviousPairs previous;  // the last matrix's neighbours, for the next point
  DatumDriftTerms drift;   // the data's drift terms, once worked out
  // VGRAM's kernel, set up for the variogram block `gamma_of` (once per
  // block: setting it up costs more than a few covariances).
  std::optional<VgramKernel> gamma;
  Variogram gamma_of;
  // KSYS runs KSYS_reference instead: VGRAM, the drift terms and the solver
  // in extended precision throughout, as written, instead of the faster
  // forms that give the same bits. The plain engine uses it, so that
  // comparing it with the fast one checks those forms too.
  bool reference = false;
};

// What KSYS hands back. Lives for the whole run: NDRIFT starts at 0 and KSYS
// assigns it only for ISTAT 0..3, so any other drift order keeps NDRIFT = 0.
// W and RHS are indexed from 0 (element k - 1 is unknown k).
struct KrigingSolution {
  std::array<float, kMaxUnknowns> W{};
  std::array<float, kMaxUnknowns> RHS{};
  std::int32_t NDRIFT = 0;
};

// NDRIFT of each drift order: 1, 3, 6, 10 for ISTAT 0..3; other orders
// build no drift term and leave NDRIFT alone (0 here).
inline std::int32_t unbiasedness_conditions(std::int32_t ISTAT) {
  switch (ISTAT) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 6;
    case 3: return 10;
    default: return 0;
  }
}

// Build and solve the system for `target` and list entries 1..NFOUND.
// Returns false when the system is singular (no estimate can be made).
bool KSYS(KrigingSystem& sys, const DataSet& data, const Variogram& vg, const Extent& extent,
          const NeighbourList& list, Point target, std::int32_t ISTAT, KrigingSolution& sol);

// The same system built by plain loops in extended precision and solved by
// SOLVE_reference (ksys_reference.cpp), which the fast KSYS must match bit
// for bit, failures included. Keeps nothing between calls; KSYS calls it
// for a system with `reference` set.
bool KSYS_reference(KrigingSystem& sys, const DataSet& data, const Variogram& vg,
                    const Extent& extent, const NeighbourList& list, Point target,
                    std::int32_t ISTAT, KrigingSolution& sol);

struct Estimate {
  float ESTIMATE = 0.0f;
  float variance = 0.0f;
};

// ESTIMATE = sum w_k VALUE_k;
// variance = (SILL - sum w_k RHS_k) - sum mu_m f_m(target),
// every partial sum rounded to float.
Estimate estimate(const KrigingSolution& sol, const NeighbourList& list, const DataSet& data,
                  const Variogram& vg);

}  // namespace dk
