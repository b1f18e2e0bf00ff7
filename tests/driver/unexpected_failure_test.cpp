// Whatever is thrown inside the program ends it through the failure exit:
// files closed, the open report line ended, one clear line, status 1.
#include <gtest/gtest.h>

#include <stdexcept>

#include "support/decks.h"
#include "support/program_run.h"

namespace dk {
namespace {

// Standard output that breaks once, at its `at`-th write after the grid
// results heading, with an exception the program knows nothing of.
class BreakingSink final : public ByteSink {
 public:
  explicit BreakingSink(int at) : at_(at) {}
  void write(std::string_view bytes) override {
    if (text.find("GRID RESULTS") != std::string::npos && ++writes_ == at_)
      throw std::logic_error("the sink broke");
    text.append(bytes);
  }
  std::string text;

 private:
  int at_, writes_ = 0;
};

TEST(UnexpectedFailure, EndsThroughTheFailureExit) {
  const std::string grid =
      test::deck("2\n0.1 2 30 0 1\n12 15\n1\n20 20 100 100 5 5\n", 300, test::Layout::Random, 3);
  for (const bool plain : {true, false}) {
    EngineSettings engine;
    engine.plain = plain;
    BreakingSink out(8);  // within the grid lines
    StringSink err;
    const test::ProgramOutcome o = test::run_deck(grid, engine, {&out, &err});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(err.text, "\r\ndriftkrig: unexpected failure: the sink broke\r\n");
    // The report's open line is ended; GRID.OUT is closed with what it got.
    ASSERT_GT(out.text.size(), 2u);
    EXPECT_EQ(out.text.substr(out.text.size() - 2), "\r\n");
    EXPECT_NE(out.text.find("GRID RESULTS"), std::string::npos);
    EXPECT_FALSE(o.grid.empty());
  }
}

}  // namespace
}  // namespace dk
