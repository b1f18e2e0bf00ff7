#include "deckgen/default_fit.h"

#include "companion/cli.h"
#include "variogram/analysis.h"

namespace dk::deckgen {

VariogramRecord fit_default(const tool::DeckContents& deck, std::string& note) {
  // What driftkrig-variogram DECK does without options.
  vario::Analysis a;
  try {
    a = vario::analyse(deck, vario::Options{}, false);
  } catch (const tool::ToolFailure& e) {
    throw tool::ToolFailure(std::string(e.what()) +
                            "; give the model with --variogram or --variogram-from");
  }
  const vario::SphericalModel& m = a.fit.model;
  note = std::string("fitted by driftkrig-variogram's fit") +
         (a.fit.pure_nugget ? " (pure nugget: no spatial structure)" : "") + ", " + a.drift_note;
  return {static_cast<float>(m.NUGGET), static_cast<float>(m.SILL), static_cast<float>(m.RANGE),
          static_cast<float>(m.ANGLE), static_cast<float>(m.RATIO)};
}

}  // namespace dk::deckgen
