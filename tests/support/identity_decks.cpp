/*
 * Builds a table that pairs each deck's text with the exit status expected of it. The control
 * records are written out here and handed to deck() with a layout and two numbers, the last of
 * which differs in every entry. Decks for the grid mode carry one record more.
 */
#include "support/identity_decks.h"

#include "support/decks.h"

namespace dk::test {

std::vector<IdentityDeck> identity_decks() {
  // Appended after ISTAT in the decks that begin with 2; the cross-validation decks, which begin
  // with 1, go without it.
  const std::string grid40 = "40 40 100 100 2.5 2.5\n";
  // The first entry reads: IOPT 1; NUGGET 0.1, SILL 2, RANGE 30, ANGLE 0, RATIO 1; NCLOSE 16,
  // RADIUS 12; ISTAT 0. The two duplicates entries share their variogram, search and drift
  // records, yet cross-validation is to end with 131 and the grid with 0.
  return {
      {"cv isotropic ISTAT 0", deck("1\n0.1 2 30 0 1\n16 12\n0\n", 600, Layout::Random, 1), 0},
      {"cv anisotropic ISTAT 1", deck("1\n0.1 2 30 30 2\n16 15\n1\n", 600, Layout::Random, 2), 0},
      {"cv lattice ties ISTAT 2", deck("1\n0.2 2 25 0 1\n12 8\n2\n", 500, Layout::Lattice, 3), 0},
      {"cv duplicates, no nugget: singular and zero variances",
       deck("1\n0 2 30 0 1\n6 10\n0\n", 500, Layout::Duplicates, 4), 131},
      {"cv ISTAT 3, NCLOSE 30", deck("1\n0.1 2 40 60 3\n40 25\n3\n", 400, Layout::Random, 5), 0},
      {"cv NCLOSE 1 raised to NMIN + 1", deck("1\n0.1 2 30 0 1\n1 12\n1\n", 300, Layout::Random, 6),
       0},
      {"cv negative RATIO", deck("1\n0.1 2 30 20 -1\n16 12\n0\n", 300, Layout::Random, 7), 1},
      {"cv ISTAT -1, no drift", deck("1\n0.1 2 30 0 1\n8 12\n-1\n", 300, Layout::Random, 8), 0},
      {"grid isotropic ISTAT 1",
       deck("2\n0.1 2 30 0 1\n16 12\n1\n" + grid40, 500, Layout::Random, 9), 0},
      {"grid anisotropic ISTAT 2",
       deck("2\n0.1 2 30 150 4\n12 20\n2\n" + grid40, 500, Layout::Random, 10), 0},
      {"grid lattice ties ISTAT 0",
       deck("2\n0.1 2 25 0 1\n8 8\n0\n" + grid40, 625, Layout::Lattice, 11), 0},
      {"grid duplicates, no nugget",
       deck("2\n0 2 30 0 1\n6 10\n0\n" + grid40, 500, Layout::Duplicates, 12), 0},
      {"grid failing mid-way on an overflow",
       deck("2\n0.1 2 30 0 1\n8 15\n0\n" + grid40, 500, Layout::Huge, 13), 132},
      {"grid negative RATIO",
       deck("2\n0.1 2 30 0 -0.5\n8 15\n0\n" + grid40, 300, Layout::Random, 14), 1},
      {"grid RATIO 0: an unbounded strip",
       deck("2\n0.1 2 30 45 0\n8 5\n0\n" + grid40, 300, Layout::Random, 15), 0},
      {"grid radius wider than the data",
       deck("2\n0.1 2 30 0 1\n10 500\n1\n" + grid40, 200, Layout::Random, 16), 0},
  };
}

}  // namespace dk::test
