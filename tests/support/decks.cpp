/*
 * Builds a deck's text by appending seeded random data records to the caller's head, reshaping the
 * datum after it is drawn where the layout asks for it.
 */
#include "support/decks.h"

#include <cmath>
#include <random>
#include <sstream>

namespace dk::test {

std::string deck(const std::string& head, int n, Layout layout, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 100.0);
  std::ostringstream d;
  d << head;
  for (int i = 0; i < n; ++i) {
    // The value is fixed before the layout moves the point, so data sharing a place can still
    // differ.
    double x = u(rng), y = u(rng), v = 10 + 0.05 * x + std::sin(y / 9.0) + u(rng) / 50;
    if (layout == Layout::Lattice) {
      x = (i % 25) * 4.0;
      y = (i / 25) * 4.0;
    } else if (layout == Layout::Duplicates && i % 7 == 3) {
      x = std::floor(x / 20) * 20;
      y = std::floor(y / 20) * 20;
    } else if (layout == Layout::Huge && x > 80 && y < 15) {
      v = 3.4e38;  // partial sums of estimates near here overflow
    }
    d << v << ' ' << y << ' ' << x << '\n';
  }
  return d.str();
}

}  // namespace dk::test
