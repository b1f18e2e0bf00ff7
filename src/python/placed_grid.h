// The Python Grid: the grid record, and the origin its coordinates are
// relative to (a deck written with driftkrig-deck --origin), so that the
// arrays come out placed in the original coordinates.
#pragma once

#include "companion/origin_note.h"
#include "deck/readers.h"

namespace dk::python {

struct PlacedGrid : GridRecord {
  companion::Origin origin;
};

}  // namespace dk::python
