// The model a deck gets when none is given: the variogram companion's model
// choice on its data.
#pragma once

#include <optional>
#include <string>

#include "model/dataset.h"
#include "model/variogram.h"

namespace dk::deckgen {

struct DefaultModel {
  VariogramRecord vg;
  std::int32_t ISTAT = 0, NCLOSE = 0;
  float RADIUS = 0;
  std::string note;  // which candidate was kept, and its cross-validated MSE
};

// The kept candidate, ISTAT and NCLOSE fixed where given. ToolFailure
// (naming `name`) where no choice can be made, such as for fewer than ten
// data.
DefaultModel fit_default(const DataSet& data, std::optional<int> drift, std::optional<int> nclose,
                         const std::string& name);

}  // namespace dk::deckgen
