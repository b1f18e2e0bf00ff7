#include "companion/deck_input.h"

#include <fstream>
#include <string>
#include <unistd.h>

#include <gtest/gtest.h>

#include "companion/cli.h"

namespace dk::tool {
namespace {

std::string deck_file(const std::string& text) {
  char templ[] = "/tmp/dk-deck-XXXXXX";
  const int fd = ::mkstemp(templ);
  ::close(fd);
  std::ofstream(templ, std::ios::binary) << text;
  return templ;
}

TEST(LoadDeck, GridDeckGivesEveryBlockAsARunReadsIt) {
  const std::string path = deck_file(
      "2\n0.5 10 400 30 2\n16 300\n1\n50 60 600 500 10 10\n"
      "12.5 104.5 220\n,, 1\n");
  const DeckContents d = load_deck(path);
  EXPECT_EQ(d.IOPT, kGridEstimation);
  EXPECT_EQ(d.vg.ANGLE, 30.0f);  // still degrees
  EXPECT_EQ(d.vg.RATIO, 2.0f);
  EXPECT_EQ(d.sp.NCLOSE, 16);
  EXPECT_EQ(d.sp.ISTAT, 1);
  EXPECT_EQ(d.grid.NROW, 50);
  EXPECT_EQ(d.grid.DX, 10.0f);
  ASSERT_EQ(d.data.NDATA, 2);
  EXPECT_EQ(d.data.value(2), 12.5f);  // a null repeats the previous record's field
  EXPECT_EQ(d.data.y(2), 104.5f);
  EXPECT_EQ(d.data.x(2), 1.0f);
  EXPECT_EQ(d.data_extent.XMAX, 220.0f);
  ::unlink(path.c_str());
}

TEST(LoadDeck, DeckOfNeitherModeStopsAfterIopt) {
  const std::string path = deck_file("3\nnot a number\n");
  EXPECT_EQ(load_deck(path).IOPT, 3);
  ::unlink(path.c_str());
}

TEST(LoadDeck, ReadFailureIsOneLineNamingTheDeck) {
  const std::string path = deck_file("1\n0.5 1x 400 30 2\n");
  try {
    load_deck(path);
    FAIL() << "no failure";
  } catch (const ToolFailure& f) {
    EXPECT_EQ(std::string(f.what()),
              path + ": run-time error F6103: READ(" + path + "): invalid real");
  }
  ::unlink(path.c_str());
}

TEST(LoadDeck, MissingDeckIsNotCreated) {
  const std::string path = "/tmp/dk-no-such-deck-for-load-test.dat";
  ::unlink(path.c_str());
  EXPECT_THROW(load_deck(path), ToolFailure);
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace dk::tool
