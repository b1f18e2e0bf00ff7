/*
 * Tests load_deck and load_deck_bytes, which turn a deck's text into DeckContents: the parameter
 * blocks, the data points, and the origin and CRS notes written after the numbers. Most tests
 * write a deck to a temporary file, load it, compare the fields and remove the file. Others feed
 * the text through a FIFO or straight from memory. Failures are expected as ToolFailure.
 */
#include "companion/deck_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "companion/cli.h"

namespace dk::companion {
namespace {

std::string deck_file(const std::string& text) {
  char templ[] = "/tmp/dk-deck-XXXXXX";
  // mkstemp creates the file to reserve a unique name; the stream below then opens it again by
  // that name. The caller removes it.
  const int fd = ::mkstemp(templ);
  ::close(fd);
  // Binary mode keeps line ends as given, and the temporary stream closes at the end of the
  // statement, so the text is on disk before the path is returned.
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
  // Points count from 1 and a record reads value, y, x. The second record ",, 1" has two nulls, so
  // it becomes 12.5, 104.5, 1.
  EXPECT_EQ(d.data.value(2), 12.5f);  // a null repeats the previous record's field
  EXPECT_EQ(d.data.y(2), 104.5f);
  EXPECT_EQ(d.data.x(2), 1.0f);
  EXPECT_EQ(d.data_extent.XMAX, 220.0f);
  ::unlink(path.c_str());
}

TEST(LoadDeck, DeckOfNeitherModeStopsAfterIopt) {
  // The second line would fail as a number, so loading without an error proves that reading
  // stopped after IOPT.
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
    // The path stands twice: once as the prefix of the line and once as the name inside READ.
    EXPECT_EQ(std::string(f.what()),
              path + ": run-time error F6103: READ(" + path + "): invalid real");
  }
  ::unlink(path.c_str());
}

// The origin note on IOPT's line (and the CRS note on the first data
// line), from a regular file and from a FIFO that can be read only once,
// written a byte at a time so that the note arrives after the reader has
// taken IOPT.
TEST(LoadDeck, OriginNoteIsReadFromAFileAndFromAFifo) {
  const std::string text =
      "2    origin 1000.5 -2000.25\n0.5 2 100 0 1\n16 50\n0\n3 4 30 40 10 10\n"
      "1.5 5 5    VALUE Y X: zinc of s.gpkg layer s, CRS EPSG:32631\n";
  const std::string path = deck_file(text);
  const DeckContents file = load_deck(path);
  EXPECT_EQ(file.origin.x, 1000.5);
  EXPECT_EQ(file.origin.y, -2000.25);
  ::unlink(path.c_str());

  char dir[] = "/tmp/dk-fifo-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string fifo = std::string(dir) + "/deck";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for writing blocks until a reader opens it, so the writer needs its own thread
  // while load_deck reads on this one.
  std::thread writer([&] {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    for (char c : text) {
      if (::write(fd, &c, 1) != 1) break;
      // The pause after each blank lets the reader run dry in the middle of a line, between IOPT
      // and its note.
      if (c == ' ') ::usleep(2000);
    }
    ::close(fd);
  });
  const DeckContents piped = load_deck(fifo);
  // Joined before the assertion below, which may leave the function: destroying a thread that is
  // still joinable ends the process.
  writer.join();
  EXPECT_EQ(piped.origin.x, 1000.5);
  EXPECT_EQ(piped.origin.y, -2000.25);
  ASSERT_EQ(piped.data.NDATA, 1);
  EXPECT_EQ(piped.data.x(1), 5.0f);
  EXPECT_EQ(piped.crs, "EPSG:32631");
  ::unlink(fifo.c_str());
  ::rmdir(dir);
}

// The CRS note on the first data line, whatever the line ends, for both
// modes; a note on a later line is not the deck's.
TEST(LoadDeck, CrsNoteIsReadFromTheFirstDataLine) {
  // Both prefixes stop just before the data, so what a case appends starts with the first data
  // line. The cross-validation deck has no grid line.
  const std::string grid = "2\n0.5 2 100 0 1\n16 50\n0\n3 4 30 40 10 10\n";
  const std::string cv = "1    origin 10 20\n0.5 2 100 0 1\n16 50\n0\n";
  const std::string note = "    VALUE Y X: zinc of s.gpkg layer s, CRS ";
  struct Case {
    const char* name;
    std::string text;
    std::string crs;
  };
  // The CRS runs to a comma or the line's end, without trailing blanks or CR: "EPSG:4326, where a,
  // CRS b" gives EPSG:4326, and the second "CRS" is ignored.
  const Case cases[] = {
      {"grid deck", grid + "1.5 5 5" + note + "EPSG:32631\n2 6 6\n", "EPSG:32631"},
      {"cross-validation deck", cv + "1.5 5 5" + note + "EPSG:32631\n", "EPSG:32631"},
      {"a where filter after it", grid + "1.5 5 5" + note + "EPSG:4326, where a, CRS b\n",
       "EPSG:4326"},
      {"a name with blanks", grid + "1.5 5 5" + note + "NAD83 / UTM zone 10N  \n",
       "NAD83 / UTM zone 10N"},
      {"CR LF line ends",
       "2\r\n0.5 2 100 0 1\r\n16 50\r\n0\r\n3 4 30 40 10 10\r\n1.5 5 5" + note + "EPSG:32631\r\n",
       "EPSG:32631"},
      {"no line end at the end", grid + "1.5 5 5" + note + "EPSG:32631", "EPSG:32631"},
      {"no note", grid + "1.5 5 5\n", ""},
      {"a note on a later line only", grid + "1.5 5 5\n2 6 6" + note + "EPSG:32631\n", ""},
      {"no data", grid, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DeckContents d = load_deck_bytes("deck.dat", c.text);
    EXPECT_EQ(d.crs, c.crs);
    // A CRS can come only from a data line, so at least one point must have been read; without
    // one, an empty deck is fine too.
    EXPECT_GE(d.data.NDATA, c.crs.empty() ? 0 : 1);
  }
}

TEST(LoadDeck, MissingDeckIsNotCreated) {
  const std::string path = "/tmp/dk-no-such-deck-for-load-test.dat";
  ::unlink(path.c_str());
  EXPECT_THROW(load_deck(path), ToolFailure);
  // Opening the deck must not leave an empty file behind; the unlink above clears any leftover
  // that would spoil this check.
  EXPECT_NE(::access(path.c_str(), F_OK), 0);
}

}  // namespace
}  // namespace dk::companion
