// The variogram model a deck gets when none is given: fitted to its data by
// the variogram companion's own fit.
#pragma once

#include <string>

#include "companion/deck_input.h"

namespace dk::deckgen {

// The fitted record, with what the note on it says. ToolFailure (naming the
// deck) where the fit cannot be made, such as for fewer than ten data.
VariogramRecord fit_default(const tool::DeckContents& deck, std::string& note);

}  // namespace dk::deckgen
