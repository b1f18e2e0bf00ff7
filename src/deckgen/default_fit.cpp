#include "deckgen/default_fit.h"

#include "companion/cli.h"
#include "deckgen/options.h"
#include "variogram/analysis.h"

namespace dk::deckgen {

VariogramRecord fit_default(const tool::DeckContents& deck, std::string& note) {
  // What driftkrig-variogram DECK does without options.
  vario::DeckModelFit fit;
  try {
    fit = vario::fit_deck_model(deck, kProgramName);
  } catch (const tool::ToolFailure& e) {
    throw tool::ToolFailure(std::string(e.what()) +
                            "; give the model with --variogram or --variogram-from");
  }
  note = "fitted by driftkrig-variogram's fit (" + fit.kept + " model kept), " + fit.drift_note;
  return fit.vg;
}

}  // namespace dk::deckgen
