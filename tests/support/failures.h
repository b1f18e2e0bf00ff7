// Catching the run failure a piece of code raises, to look at it as a value.
#pragma once

#include <optional>

#include "base/failure.h"

namespace dk::test {

// The RunFailure `body` raises, or nothing when it returns.
template <class F>
std::optional<RunFailure> failure_of(F&& body) {
  try {
    body();
  } catch (const RunFailure& f) {
    return f;
  }
  return std::nullopt;
}

}  // namespace dk::test
