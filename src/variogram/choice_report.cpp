/*
 * Lays out the model chooser's result as text: a table with a row per candidate, then remarks on
 * singular systems and trends left over, then a note on how to read the table and the reason for
 * the choice. Candidates, scores and eligibility are matched by index, so the three lists must run
 * in parallel. Header and rows share one width for the model column, which keeps them aligned.
 */
#include "variogram/choice_report.h"

#include <algorithm>
#include <cstdio>

#include "base/number_text.h"
#include "companion/deck_number.h"
#include "variogram/report.h"

namespace dk::variogram {
std::string choice_text(const ModelChoice& m) {
  const Comparison& c = m.comparison;
  std::string s = "Model choice: each datum estimated from the others by driftkrig's engine";
  if (c.step > 1)
    s += " (every " + std::to_string(c.step) + "th datum: " + std::to_string(c.targets) + " of " +
         std::to_string(c.NDATA) + ")";
  s += ":\n";
  int width = 11;  // the model column: its longest name
  for (const Candidate& cand : c.candidates)
    width = std::max(width, static_cast<int>(cand.name.size()));
  // The width starts at 11, so the difference cannot go below 0 and wrap around as a size. A
  // longest name of 20 characters gives 9 blanks.
  const std::string pad(static_cast<std::size_t>(width - 11), ' ');
  s += " ISTAT model      " + pad +
       "NCLOSE     RADIUS   estimated     mean  mean sq.  mean sq.    common\n"
       "                 " +
       pad + "                                   error     error  std. err       MSE\n";
  for (std::size_t i = 0; i < c.candidates.size(); ++i) {
    const Candidate& cand = c.candidates[i];
    const CandidateScore& r = c.scores[i];
    char head[128];
    // A negative m.kept matches no index, so no row gets the star.
    std::snprintf(head, sizeof head, "%1s%5d %-*s %6d %10s ",
                  static_cast<int>(i) == m.kept ? "*" : "", cand.ISTAT, width, cand.name.c_str(),
                  cand.NCLOSE, companion::deck_number(cand.RADIUS).c_str());
    s += head;
    // A failed candidate has no figures to show: the reason takes their place and ends the row.
    if (!r.failure.empty()) {
      s += "fails " + r.failure + "\n";
      continue;
    }
    const std::string est = std::to_string(r.count) + "/" + std::to_string(c.targets);
    const bool some = r.count > 0;
    // The common MSE is comparable only among eligible candidates, and only if they share at least
    // one datum; otherwise a dash is printed.
    const bool common = m.eligible[i] && c.common > 0;
    char row[160];
    // The temporary strings behind the c_str() pointers live until the end of this statement, so
    // they are still there while snprintf reads them.
    std::snprintf(row, sizeof row, "%11s %8s %9s %9s %9s\n", est.c_str(),
                  some ? significant_text(r.ME, 4).c_str() : "-",
                  some ? significant_text(r.MSE, 5).c_str() : "-",
                  some ? significant_text(r.MSSE, 5).c_str() : "-",
                  common ? significant_text(r.common_MSE, 5).c_str() : "-");
    s += row;
  }
  // A second pass over the candidates, so that these sentences do not break up the table.
  for (std::size_t i = 0; i < c.candidates.size(); ++i)
    if (c.scores[i].singular > 0)
      s += "ISTAT " + std::to_string(c.candidates[i].ISTAT) + " " + c.candidates[i].name + ": " +
           std::to_string(c.scores[i].singular) +
           " data not estimated because their kriging system is singular.\n";
  for (const OrderFit& o : m.orders)
    if (o.trend_left)
      s += wrapped("ISTAT " + std::to_string(o.ISTAT) +
                   ": the variogram of the residuals still rises at the cutoff " +
                   significant_text(o.cutoff, 6) +
                   " (RANGE at its bound): a trend is left in them.");
  std::string note =
      "* the candidate kept. Each with its search (RADIUS in its anisotropic distance). The means "
      "are over the data each estimates; a mean squared standardized error (error^2 / kriging "
      "variance) near 1 says the variance fits. A candidate is eligible where it estimates at "
      "least " +
      std::to_string(m.needed) + " of the " + std::to_string(c.targets) +
      " data; the common MSE is over the data that every eligible one estimates (a - for the "
      "others). Of those within " +
      significant_text(100 * kNoiseMargin, 5) +
      " % of the lowest common MSE the first in the rule's order is kept.";
  // Said only where the fits used a thinned sample, whose step is separate from the
  // cross-validation's step in the heading.
  if (m.fit_step > 1)
    note += " The variograms were fitted to every " + std::to_string(m.fit_step) + "th datum (" +
            std::to_string(m.fit_data) + " data).";
  s += wrapped(note);
  s += wrapped(m.why);
  return s;
}

}  // namespace dk::variogram
