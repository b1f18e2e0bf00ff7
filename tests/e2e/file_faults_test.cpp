// File faults: an existing GRID.OUT (file, link or folder) is never touched,
// unwritable places and full disks end with their reports, and records
// already written stay intact.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e/run_binary.h"

namespace dk::test {
namespace {

// A grid deck of 20 x 20 nodes around 30 data: about 36 KB of GRID.OUT.
std::string grid_deck() {
  std::string d = "2\n0.1 2.0 30.0 0.0 1.0\n8 30.0\n1\n20 20 100.0 100.0 5.0 5.0\n";
  for (int i = 0; i < 30; ++i)
    d += std::to_string(10 + i % 7) + " " + std::to_string((i * 37) % 100) + " " +
         std::to_string((i * 53) % 100) + "\n";
  return d;
}

const char* const kExists = "\r\nrun-time error F6415: OPEN(GRID.OUT)\r\n- file already exists\r\n";

TEST(FileFaults, ExistingGridOutIsLeftAsItWas) {
  Scratch s;
  write_file(s / "deck.dat", grid_deck());
  write_file(s / "GRID.OUT", "earlier results\r\n");
  const struct timespec old_times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (s / "GRID.OUT").c_str(), old_times, 0), 0);

  const RunResult r = run_program_in(s.dir, {"deck.dat"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kExists);
  EXPECT_EQ(read_file(s / "GRID.OUT"), "earlier results\r\n");
  struct stat st;
  ASSERT_EQ(stat((s / "GRID.OUT").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
}

TEST(FileFaults, GridOutLinkOrFolderIsNeverFollowed) {
  for (const char* kind : {"link to a file", "dangling link", "folder"}) {
    Scratch s;
    write_file(s / "deck.dat", grid_deck());
    const std::string k = kind;
    if (k == "folder") {
      ASSERT_EQ(mkdir((s / "GRID.OUT").c_str(), 0755), 0);
    } else {
      if (k == "link to a file") write_file(s / "target.txt", "keep me");
      ASSERT_EQ(symlink("target.txt", (s / "GRID.OUT").c_str()), 0);
    }
    const RunResult r = run_program_in(s.dir, {"deck.dat"});
    EXPECT_EQ(r.status, 1) << kind;
    EXPECT_EQ(r.err, kExists) << kind;
    if (k == "link to a file") {
      EXPECT_EQ(read_file(s / "target.txt"), "keep me");
    } else if (k == "dangling link") {
      EXPECT_FALSE(file_exists(s / "target.txt"));
    }
  }
}

TEST(FileFaults, FolderWithoutWriteAccess) {
  Scratch s;
  write_file(s / "deck.dat", grid_deck());
  ASSERT_EQ(chmod(s.dir.c_str(), 0555), 0);
  RunOptions o;
  if (geteuid() == 0) o.uid = 65534;  // root may write anywhere; run as nobody
  const RunResult r = run_program_with(s.dir, {"deck.dat"}, o);
  chmod(s.dir.c_str(), 0755);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "\r\nrun-time error F6414: OPEN(GRID.OUT)\r\n- access to the file denied\r\n");
  EXPECT_FALSE(file_exists(s / "GRID.OUT"));
}

TEST(FileFaults, DeckThatIsAFolder) {
  Scratch s;
  ASSERT_EQ(mkdir((s / "decks").c_str(), 0755), 0);
  const RunResult r = run_program_in(s.dir, {"decks"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(
      r.err,
      "\r\nrun-time error F6500: READ(decks)\r\n- read error reported by the operating system\r\n");
}

TEST(FileFaults, FullDiskKeepsTheRecordsWrittenSoFar) {
  // The same run with room to spare gives the complete output to compare with.
  Scratch full;
  write_file(full / "deck.dat", grid_deck());
  const RunResult complete = run_program_in(full.dir, {"deck.dat"});
  ASSERT_EQ(complete.status, 0);
  const std::string all_records = read_file(full / "GRID.OUT");
  ASSERT_GT(all_records.size(), 30000u);

  Scratch s;
  const std::string small = s / "small";
  ASSERT_EQ(mkdir(small.c_str(), 0755), 0);
  if (mount("tmpfs", small.c_str(), "tmpfs", 0, "size=16k") != 0)
    GTEST_SKIP() << "cannot mount a small file system here";
  write_file(small + "/deck.dat", grid_deck());
  const RunResult r = run_program_in(small, {"deck.dat"});
  const std::string kept = read_file(small + "/GRID.OUT");
  umount(small.c_str());

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\r\nrun-time error F6422: WRITE(GRID.OUT)\r\n- no space left on device\r\n");
  EXPECT_GT(kept.size(), 4000u);
  EXPECT_LT(kept.size(), all_records.size());
  EXPECT_EQ(kept, all_records.substr(0, kept.size()));  // a prefix, nothing damaged
  // The report stops where GRID.OUT did, and its last line is ended.
  ASSERT_GT(r.out.size(), 2u);
  EXPECT_EQ(r.out.substr(r.out.size() - 2), "\r\n");
  const std::string lines = r.out.substr(0, r.out.size() - 2);
  EXPECT_EQ(lines, complete.out.substr(0, lines.size()));
  EXPECT_LT(lines.size(), complete.out.size());

  // Exactly: the failing write is that of the first 1024-byte block not in
  // the file, and the report's last line is that of the node whose record
  // completed that block (every node here has a line and a record).
  const std::size_t failed_block_end = (kept.size() / 1024 + 1) * 1024;
  std::vector<std::size_t> record_ends;  // two lines a record
  for (std::size_t at = 0, crlf = 0; (at = all_records.find("\r\n", at)) != std::string::npos;
       at += 2)
    if (++crlf % 2 == 0) record_ends.push_back(at + 2);
  std::size_t node = 0;
  while (record_ends[node] < failed_block_end) ++node;
  const std::size_t stop = complete.out.rfind("\r\nStop - Program terminated.");
  ASSERT_NE(stop, std::string::npos);
  std::vector<std::size_t> line_ends;  // of the node lines, the last one's at `stop`
  for (std::size_t at = 0; (at = complete.out.find("\r\n", at)) < stop; at += 2)
    line_ends.push_back(at);
  line_ends.push_back(stop);
  ASSERT_GE(line_ends.size(), record_ends.size());
  const std::size_t first_node_line = line_ends.size() - record_ends.size();
  EXPECT_EQ(lines.size(), line_ends[first_node_line + node]) << "node " << node + 1;
}

TEST(FileFaults, UnwritableStandardOutputIsAFailure) {
  Scratch s;
  write_file(s / "deck.dat", grid_deck());
  RunOptions o;
  o.stdout_path = "/dev/full";
  const RunResult r = run_program_with(s.dir, {"deck.dat"}, o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\r\ndriftkrig: cannot write standard output: No space left on device\r\n");
}

}  // namespace
}  // namespace dk::test

namespace dk::test {
namespace {

// A deck on a FIFO or a pipe ends where its writer stops, as a file's end:
// the program is no writer of its own deck. `timeout` turns a hang into a
// failure (status 124) rather than a test that never ends.
TEST(FileFaults, ADeckOnAFifoOrAPipeEndsWithItsWriter) {
  Scratch s;
  write_file(s / "deck.dat", grid_deck());
  const RunResult file = run_program_in(s.dir, {"deck.dat"});
  ASSERT_EQ(file.status, 0);
  const std::string records = read_file(s / "GRID.OUT");
  ASSERT_EQ(unlink((s / "GRID.OUT").c_str()), 0);
  ASSERT_EQ(mkfifo((s / "deck.fifo").c_str(), 0600), 0);
  // $1: the emulator of a cross-build (empty otherwise), for the shell is
  // the build machine's own.
  const char* const shapes[] = {
      "cat deck.dat > deck.fifo & exec timeout 30 $1 \"$0\" deck.fifo",
      "cat deck.dat | exec timeout 30 $1 \"$0\" /dev/stdin",
  };
  for (const char* shape : shapes) {
    SCOPED_TRACE(shape);
    RunOptions o;
    o.program = "/bin/sh";
    o.host_program = true;
    const RunResult r =
        run_program_with(s.dir, {"-c", shape, DRIFTKRIG_BIN, DRIFTKRIG_EMULATOR}, o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_BYTES(file.out, r.out);
    EXPECT_BYTES(records, read_file(s / "GRID.OUT"));
    unlink((s / "GRID.OUT").c_str());
  }
}

// A name that names no file still creates the empty deck, which then fails
// at its first read; an existing deck is left as it was, its time too.
TEST(FileFaults, AMissingDeckIsCreatedAndAnExistingOneLeftAlone) {
  Scratch s;
  const RunResult r = run_program_in(s.dir, {"new.dat"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\r\nrun-time error F6501: READ(new.dat)\r\n- end of file encountered\r\n");
  EXPECT_EQ(read_file(s / "new.dat"), "");
  write_file(s / "ro.dat", "3\n");
  ASSERT_EQ(chmod((s / "ro.dat").c_str(), 0444), 0);
  const RunResult ro = run_program_in(s.dir, {"ro.dat"});
  EXPECT_EQ(ro.status, 0);
  EXPECT_EQ(read_file(s / "ro.dat"), "3\n");
}

}  // namespace
}  // namespace dk::test
