// The command line of driftkrig-deck.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "companion/origin_note.h"
#include "model/variogram.h"

namespace dk::deckgen {

inline constexpr char kProgramName[] = "driftkrig-deck";

inline constexpr int kMaxDrift = 3;

struct Options {
  std::string points, output;  // operands
  std::string check;           // --check DECK: explain a deck instead
  // The points.
  std::string layer, where, x_column, y_column, value_field, t_srs;
  // The run.
  bool cross_validation = false;
  std::string like;                             // --like RASTER
  std::optional<std::array<double, 4>> bounds;  // XMIN YMIN XMAX YMAX
  std::optional<std::array<double, 2>> cell;    // DX DY
  std::optional<VariogramRecord> variogram;
  std::string variogram_from;
  // Unset: chosen with the model (fitted by default), or the search rule's
  // default for the drift order (a model given: drift 0).
  std::optional<int> drift;
  std::optional<int> nclose;
  std::optional<double> radius;
  // Coordinates written relative to an origin: given, or the lower-left
  // corner of the points.
  std::optional<companion::Origin> origin;
  bool origin_auto = false;
  bool force = false;
  bool help = false, version = false;
};

// GNU style, as the other companions; a mistake is a UsageError.
Options parse_arguments(const std::vector<std::string>& args);

std::string help_text();

}  // namespace dk::deckgen
