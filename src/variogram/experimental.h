// Experimental semivariograms of scattered data: omnidirectional, along
// chosen directions, and over a grid of lag vectors (the variogram map).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dk::variogram {

// The values whose variogram is computed (trend residuals, or the data).
struct Sample {
  std::vector<double> x, y, z;
  std::size_t size() const { return z.size(); }
};

// The usual defaults of the field: a cutoff of one third of the diagonal of
// the data's bounding box, in 15 lags of equal width.
inline constexpr int kDefaultLagCount = 15;
inline constexpr double kDefaultCutoffShareOfDiagonal = 1.0 / 3.0;

// Lag k (from 1) holds the pairs at distances h with (k-1)*width < h <= k*width;
// only pairs with 0 < h <= cutoff count. Pairs at h = 0 are counted apart.
struct LagPlan {
  double cutoff = 0;
  double width = 0;
  int lags = 0;          // lag_count where it fits an int
  double lag_count = 0;  // ceil(cutoff / width), whatever its size: the limit is checked on it
};

// Defaults for what is not given: a given width with the default cutoff, or
// a given cutoff in the default number of lags. `lags` = ceil(cutoff/width).
LagPlan plan_lags(const Sample& s, std::optional<double> cutoff, std::optional<double> width);

// The lag of a distance h > 0, exactly by the rule above; `inv_width` is
// 1 / width, which gives the lag but for a rounding.
inline int lag_index(double h, double width, double inv_width) {
  int k = static_cast<int>(h * inv_width) + 1;
  while (k > 1 && (k - 1) * width >= h) --k;
  while (k * width < h) ++k;
  return k;
}
inline int lag_of(double h, double width) { return lag_index(h, width, 1.0 / width); }

// Directions in degrees counterclockwise from the x axis, as the deck
// measures ANGLE. A pair's direction has no sense (h and -h are the same);
// a direction d takes the pairs at angles in [d - tolerance, d + tolerance),
// so a pair on the boundary of two adjacent directions belongs to the
// counterclockwise one.
inline constexpr double kDefaultDirections[] = {0.0, 45.0, 90.0, 135.0};
inline constexpr double kDefaultTolerance = 22.5;

struct DirectionSet {
  std::vector<double> angles;
  double tolerance = kDefaultTolerance;  // 0 < tolerance <= 90
};

struct Lag {
  std::int64_t pairs = 0;
  double distance = 0;      // mean pair distance
  double semivariance = 0;  // half the mean squared difference
  // Mean lag vector, each pair taken with the sense that points along the
  // direction (for the omnidirectional variogram: hx = distance, hy = 0).
  double hx = 0, hy = 0;
};

struct DirectionalVariogram {
  std::string label;      // "all", or the angle as given ("45")
  double angle = 0;       // degrees; unused for "all"
  std::vector<Lag> lags;  // lag k at index k - 1
  std::int64_t pairs() const;
};

// Semivariance over an n x n grid of lag vectors centred on (0, 0), cells of
// width `cell` (about a lag width); each pair enters at h and at -h. Row-major, the row of the
// largest hy first; NaN where no pair falls.
struct VariogramMap {
  int n = 0;
  double cell = 0;
  std::vector<double> gamma;
  std::vector<std::int64_t> pairs;
};

// Above this many data the pairs of all of them (some n^2 / 2 of them
// within the default cutoff) take minutes; the default then visits the
// pairs of a fixed choice of this many (pair_subset), and all pairs only
// when asked for.
inline constexpr std::size_t kMaxDataForAllPairs = 100000;

// The data whose pairs the default visits when there are more than
// kMaxDataForAllPairs: the kMaxDataForAllPairs of the smallest keys, in
// deck order, the key of datum i (from 0) a fixed scramble of i (the
// splitmix64 finaliser), so that the choice is the same on every run and
// machine, and spread over the deck whatever its order (rows of a lattice,
// transects). Empty (all of them) for fewer data.
std::vector<std::size_t> pair_subset(std::size_t n);

struct Experimental {
  LagPlan plan;
  std::size_t data = 0;          // the data of the sample
  std::size_t data_used = 0;     // those whose pairs were visited (pair_subset)
  std::int64_t zero_pairs = 0;   // pairs at distance 0
  double zero_semivariance = 0;  // their half mean squared difference
  DirectionalVariogram all;
  std::vector<DirectionalVariogram> directions;
  VariogramMap map;  // n == 0 unless asked for
};

struct ComputeOptions {
  bool with_map = false;
  int threads = 0;         // 0: every CPU the process may run on
  bool all_pairs = false;  // every pair, whatever the number of data
  // Where not null, the name that the note of a subset (subset_note) and a
  // progress line of the pairs (on a terminal, after two seconds) on
  // standard error begin with.
  const char* program = nullptr;
};

// "pairs of M of the N data ... (--all-pairs: every pair)" for a variogram
// from a subset, empty for one of every pair.
std::string subset_note(const Experimental& e);

// Visits only the pairs within the cutoff, of the data of pair_subset
// unless all pairs are asked for (a bucket grid over the data), on
// `threads` threads. The result does not depend on the number of threads:
// the pairs are split into fixed blocks of data whose sums are kept apart
// and added in block order.
Experimental compute_experimental(const Sample& s, const LagPlan& plan, const DirectionSet& dirs,
                                  const ComputeOptions& opt);

// Degrees to radians.
double radians(double degrees);
// An undirected angle (a pair's, a deck's ANGLE) folded into [0, 180).
double fold_half_turn(double degrees);

// The text of an angle as given on the command line, for labels ("22.5").
std::string angle_label(double degrees);

}  // namespace dk::variogram
