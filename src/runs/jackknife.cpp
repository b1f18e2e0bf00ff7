/*
 * Turns estimates into errors and jackknife terms, then averages them in two passes: sums and
 * means first, then squared deviations from those means. Datums that were skipped still count in
 * the divisors.
 */
#include "runs/jackknife.h"

#include "base/checked.h"

namespace dk {

JackknifeTerms jackknife_terms(float value, const Estimate& e) {
  // JNIFE uses the unrounded difference over the stored variance.
  const ext diff = static_cast<ext>(value) - e.ESTIMATE;
  // Value 5, estimate 3 and variance 2 give ERROR 2 and JNIFE 4 / 2 = 2.
  return JackknifeTerms{store(diff), store(divide(diff * diff, e.variance))};
}

CvSummary summarize(const JackknifeTable& t, std::int32_t NDATA) {
  float SE = 0, SE2 = 0, SV = 0, SJ = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(NDATA); ++k) {
    const ext e = t.ERROR[k];
    SE = store(SE + e);
    SE2 = store(SE2 + e * e);
    SV = store(SV + static_cast<ext>(t.VAR[k]));
    SJ = store(SJ + static_cast<ext>(t.JNIFE[k]));
  }
  CvSummary s;
  const ext n = NDATA;
  s.ME = store(divide(SE, n));
  s.MSE = store(divide(SE2, n));
  s.MV = store(divide(SV, n));
  s.MJ = store(divide(SJ, n));
  float DE = 0, DJ = 0;
  for (std::size_t k = 0; k < static_cast<std::size_t>(NDATA); ++k) {
    // Deviations are taken from the mean as stored in a float, so the first pass must be complete.
    const ext de = static_cast<ext>(t.ERROR[k]) - s.ME;
    DE = store(DE + de * de);
    const ext dj = static_cast<ext>(t.JNIFE[k]) - s.MJ;
    DJ = store(DJ + dj * dj);
  }
  const ext n1 = static_cast<ext>(NDATA) - 1;
  s.VE = store(divide(DE, n1));
  s.VJ = store(divide(DJ, n1));
  return s;
}

}  // namespace dk
