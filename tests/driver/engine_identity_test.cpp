// The fast engine (data index, several threads, chunks) against the plain one
// (full scan, one thread): every byte of standard output, standard error,
// GRID.OUT and the exit status must agree, failures included, whichever SIMD
// target the fast kernels run on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>

#include "base/byte_source.h"
#include "driver/program.h"
#include "kriging/simd_targets.h"
#include "base/sink.h"

namespace dk {
namespace {

struct Outcome {
  std::string out, err, grid;
  int status;
};

Outcome run_in_memory(const std::string& deck, const Engine& engine) {
  char dir[] = "/tmp/driftkrig-identity-XXXXXX";
  EXPECT_NE(mkdtemp(dir), nullptr);
  char* cwd = get_current_dir_name();
  const std::string old = cwd;
  std::free(cwd);
  EXPECT_EQ(chdir(dir), 0);
  std::ofstream("deck.dat", std::ios::binary) << deck;
  StringSource in("");
  StringSink out, err;
  ProgramIo io{in, out, err};
  Outcome o;
  o.status = run_program({"deck.dat"}, io, engine);
  o.out = out.text;
  o.err = err.text;
  std::ifstream g("GRID.OUT", std::ios::binary);
  std::ostringstream s;
  s << g.rdbuf();
  o.grid = s.str();
  std::remove("GRID.OUT");
  std::remove("deck.dat");
  EXPECT_EQ(chdir(old.c_str()), 0);
  rmdir(dir);
  return o;
}

enum class Layout { Random, Lattice, Duplicates, Huge };

// A deck: head lines, then n data of the given layout.
std::string deck(const std::string& head, int n, Layout layout, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0.0, 100.0);
  std::ostringstream d;
  d << head;
  for (int i = 0; i < n; ++i) {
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

struct Case {
  const char* name;
  std::string text;
  int status;  // what the deck is made to end with
};

TEST(EngineIdentity, FastAndPlainWriteTheSameBytes) {
  const std::string grid40 = "40 40 100 100 2.5 2.5\n";
  const Case cases[] = {
      {"cv isotropic ISTAT 0", deck("1\n0.1 2 30 0 1\n16 12\n0\n", 600, Layout::Random, 1), 0},
      {"cv anisotropic ISTAT 1", deck("1\n0.1 2 30 30 2\n16 15\n1\n", 600, Layout::Random, 2), 0},
      {"cv lattice ties ISTAT 2", deck("1\n0.2 2 25 0 1\n12 8\n2\n", 500, Layout::Lattice, 3), 0},
      {"cv duplicates, no nugget: singular and zero variances",
       deck("1\n0 2 30 0 1\n6 10\n0\n", 500, Layout::Duplicates, 4), 131},
      {"cv ISTAT 3, NCLOSE 30", deck("1\n0.1 2 40 60 3\n40 25\n3\n", 400, Layout::Random, 5), 0},
      {"cv NCLOSE 1 raised to NMIN + 1", deck("1\n0.1 2 30 0 1\n1 12\n1\n", 300, Layout::Random, 6), 0},
      {"cv negative RATIO", deck("1\n0.1 2 30 20 -1\n16 12\n0\n", 300, Layout::Random, 7), 1},
      {"cv ISTAT -1, no drift", deck("1\n0.1 2 30 0 1\n8 12\n-1\n", 300, Layout::Random, 8), 0},
      {"grid isotropic ISTAT 1", deck("2\n0.1 2 30 0 1\n16 12\n1\n" + grid40, 500, Layout::Random, 9), 0},
      {"grid anisotropic ISTAT 2", deck("2\n0.1 2 30 150 4\n12 20\n2\n" + grid40, 500, Layout::Random, 10), 0},
      {"grid lattice ties ISTAT 0", deck("2\n0.1 2 25 0 1\n8 8\n0\n" + grid40, 625, Layout::Lattice, 11), 0},
      {"grid duplicates, no nugget", deck("2\n0 2 30 0 1\n6 10\n0\n" + grid40, 500, Layout::Duplicates, 12), 0},
      {"grid failing mid-way on an overflow", deck("2\n0.1 2 30 0 1\n8 15\n0\n" + grid40, 500, Layout::Huge, 13), 132},
      {"grid negative RATIO", deck("2\n0.1 2 30 0 -0.5\n8 15\n0\n" + grid40, 300, Layout::Random, 14), 1},
      {"grid RATIO 0: an unbounded strip", deck("2\n0.1 2 30 45 0\n8 5\n0\n" + grid40, 300, Layout::Random, 15), 0},
      {"grid radius wider than the data", deck("2\n0.1 2 30 0 1\n10 500\n1\n" + grid40, 200, Layout::Random, 16), 0},
  };
  Engine plain;
  plain.plain = true;
  Engine fast;
  fast.threads = 3;
  for (const Case& c : cases) {
    const Outcome a = run_in_memory(c.text, plain);
    EXPECT_EQ(a.status, c.status) << c.name;
    for_each_simd_target([&](std::int64_t) {
      const Outcome b = run_in_memory(c.text, fast);
      EXPECT_EQ(a.status, b.status) << c.name;
      EXPECT_TRUE(a.out == b.out) << c.name << ": standard output differs";
      EXPECT_EQ(a.err, b.err) << c.name;
      EXPECT_TRUE(a.grid == b.grid) << c.name << ": GRID.OUT differs";
    });
  }
}

}  // namespace
}  // namespace dk
