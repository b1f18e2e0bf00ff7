// The cross-validation's arithmetic: each datum's error and jackknife term
// from its estimate, and the summary over all data. Every consumer of a
// cross-validation computes them here, so all get the report's floats.
#pragma once

#include <cstdint>
#include <vector>

#include "kriging/ksys.h"

namespace dk {

struct JackknifeTerms {
  float ERROR = 0.0f;  // VALUE - ESTIMATE
  float JNIFE = 0.0f;  // the unrounded difference squared over the stored variance
};

// Datum `value` against its estimate `e`.
JackknifeTerms jackknife_terms(float value, const Estimate& e);

// Per-datum results, indexed like the data (element i - 1 is datum i). A
// datum that is not estimated keeps zeros here, and the summary counts it so.
struct JackknifeTable {
  explicit JackknifeTable(std::int32_t ndata)
      : ERROR(static_cast<std::size_t>(ndata), 0.0f),
        VAR(static_cast<std::size_t>(ndata), 0.0f),
        JNIFE(static_cast<std::size_t>(ndata), 0.0f) {}
  std::vector<float> ERROR, VAR, JNIFE;

  // Entry i from the estimated datum's `value` against its estimate `e`:
  // the terms (returned, for the caller's line or arrays) and the estimate's
  // variance. Touches nothing but entry i's elements, so workers may record
  // side by side.
  JackknifeTerms record(std::int32_t i, float value, const Estimate& e) {
    const JackknifeTerms t = jackknife_terms(value, e);
    const auto k = static_cast<std::size_t>(i - 1);
    ERROR[k] = t.ERROR;
    VAR[k] = e.variance;
    JNIFE[k] = t.JNIFE;
    return t;
  }
};

struct CvSummary {
  float ME = 0, MSE = 0, MV = 0, VE = 0, MJ = 0, VJ = 0;
};

// Float accumulators rounded after every addition; divisors NDATA and
// NDATA - 1 (so fewer than two data end in an invalid operation).
CvSummary summarize(const JackknifeTable& t, std::int32_t NDATA);

}  // namespace dk
