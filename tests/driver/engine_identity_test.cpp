// The fast engine (data index, several threads, chunks) against the plain one
// (full scan, one thread): every byte of standard output, standard error,
// GRID.OUT and the exit status must agree, failures included, whichever SIMD
// target the fast kernels run on.
#include <gtest/gtest.h>

#include <string>

#include "model/simd_targets.h"
#include "support/identity_decks.h"
#include "support/program_run.h"

namespace dk {
namespace {

TEST(EngineIdentity, FastAndPlainWriteTheSameBytes) {
  EngineSettings plain;
  plain.plain = true;
  EngineSettings fast;
  fast.threads = 3;
  for (const test::IdentityDeck& c : test::identity_decks()) {
    const test::ProgramOutcome a = test::run_deck(c.text, plain);
    EXPECT_EQ(a.status, c.status) << c.name;
    for_each_simd_target([&](std::int64_t) {
      const test::ProgramOutcome b = test::run_deck(c.text, fast);
      EXPECT_EQ(a.status, b.status) << c.name;
      EXPECT_TRUE(a.out == b.out) << c.name << ": standard output differs";
      EXPECT_EQ(a.err, b.err) << c.name;
      EXPECT_TRUE(a.grid == b.grid) << c.name << ": GRID.OUT differs";
    });
  }
}

}  // namespace
}  // namespace dk
