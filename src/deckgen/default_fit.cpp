/*
 * Chooses a variogram model and search for data that came without one. It refuses values that are
 * all equal, hands the rest to choose_model with any fixed drift order and neighbour count, and
 * packs the kept candidate into a DefaultModel whose note says how it scored.
 */
#include "deckgen/default_fit.h"

#include <algorithm>

#include "base/number_text.h"
#include "companion/cli.h"
#include "companion/deck_number.h"
#include "variogram/chooser.h"

namespace dk::deckgen {

DefaultModel fit_default(const DataSet& data, std::optional<int> drift, std::optional<int> nclose,
                         const std::string& name) {
  // What driftkrig-variogram does without options, the deck's own model aside.
  variogram::ChoiceSetup setup;
  // An unset option leaves the initial value of ChoiceSetup in place.
  if (drift) setup.ISTAT = *drift;
  if (nclose) setup.NCLOSE = *nclose;
  setup.progress = true;
  setup.name = name;
  // Values that do not vary give a variogram of zero, with which every
  // kriging system is singular: nothing to choose between.
  if (data.NDATA > 0 && std::all_of(data.VALUE.begin(), data.VALUE.end(),
                                    [&](float v) { return v == data.VALUE[0]; }))
    throw companion::ToolFailure(
        name + ": every value is " + companion::deck_number(data.VALUE[0]) +
        ": with a variogram of zero every kriging system is singular; give "
        "a model with --variogram or --variogram-from");
  variogram::ModelChoice m;
  try {
    m = variogram::choose_model(data, setup);
  } catch (const companion::ToolFailure& e) {
    std::string why = e.what();
    // The final full stop goes so that the advice can follow a semicolon in the same sentence;
    // back() needs the empty test first.
    if (!why.empty() && why.back() == '.') why.pop_back();
    throw companion::ToolFailure(why + "; give the model with --variogram or --variogram-from");
  }
  const variogram::Candidate& k = m.kept_candidate();
  const variogram::CandidateScore& s = m.comparison.scores[static_cast<std::size_t>(m.kept)];
  std::string over =
      std::to_string(s.count) + " of " + std::to_string(m.comparison.targets) + " data";
  // With count 198, targets 200 and step 5 the note ends in "198 of 200 data cross-validated
  // (every 5th)"; with step 1 it stops at "200 data".
  if (m.comparison.step > 1)
    over += " cross-validated (every " + std::to_string(m.comparison.step) + "th)";
  DefaultModel d{k.vg, k.ISTAT, k.NCLOSE, k.RADIUS,
                 "driftkrig-variogram's model choice kept ISTAT " + std::to_string(k.ISTAT) + " " +
                     k.name + ", cross-validated MSE " + significant_text(s.MSE, 5) + " over " +
                     over};
  return d;
}

}  // namespace dk::deckgen
