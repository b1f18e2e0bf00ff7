// Which GRID.OUT a rank may write to, and its records written at offsets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "support/files.h"
#include "mpi/shared_grid_file.h"

namespace dk::mpi {
namespace {

// The file system type settles whether numbers from two hosts can be compared: in the cases below,
// equal inodes on another machine mean the same file under kNfs and nothing under kExt4.
constexpr std::int64_t kNfs = 0x6969, kExt4 = 0xEF53;

FileIdentity id(const char* host, std::uint64_t dev, std::uint64_t ino, std::uint64_t dir_ino,
                std::int64_t fs) {
  // `dev` goes in twice, for the file and for its directory, so in these cases both lie on one
  // device.
  return FileIdentity{host, dev, ino, dev, dir_ino, fs};
}

TEST(SharedGridFile, OnlyTheVeryFileRankZeroCreatedIsTheSame) {
  const FileIdentity rank0 = id("a", 2049, 77, 12, kExt4);
  // Device 41 here against 43 on host "b" below: each machine numbers its own mounts, so between
  // hosts the device must not count, while the inodes of file and directory must.
  const FileIdentity rank0_nfs = id("a", 41, 77, 12, kNfs);
  const struct {
    const char* what;
    FileIdentity here, there;
    bool same;
  } cases[] = {
      {"the same machine, the same file", rank0, rank0, true},
      {"the same machine, another file", id("a", 2049, 78, 12, kExt4), rank0, false},
      {"the same machine, another device", id("a", 2050, 77, 12, kExt4), rank0, false},
      {"another machine, a local disk", id("b", 2049, 77, 12, kExt4), rank0, false},
      {"another machine, the shared file", id("b", 43, 77, 12, kNfs), rank0_nfs, true},
      {"another machine, another shared file", id("b", 43, 79, 12, kNfs), rank0_nfs, false},
      {"another machine, another directory", id("b", 43, 77, 13, kNfs), rank0_nfs, false},
      {"no host name", id("", 2049, 77, 12, kExt4), id("", 2049, 77, 12, kExt4), false},
      {"no file", FileIdentity{}, FileIdentity{}, false},
  };
  // An identity without a host name matches nothing, not even an equal one, so a rank that could
  // not identify its file is never taken to share it.
  for (const auto& c : cases) EXPECT_EQ(same_file(c.here, c.there), c.same) << c.what;
}

class KeptRecordsIn : public ::testing::Test {
 protected:
  // KeptRecords::open is given no path and looks for GRID.OUT in the working directory, so each
  // test moves into its own scratch directory.
  void SetUp() override {
    back_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch_.dir);
  }
  // Runs before scratch_ is destroyed, so the process has left the directory by then.
  void TearDown() override { std::filesystem::current_path(back_); }
  // GRID.OUT created as rank 0 creates it, and its identity.
  FileIdentity create() {
    // O_EXCL makes this fail if the name is already taken, so the identity is that of a new, empty
    // file.
    const int fd = ::open("GRID.OUT", O_RDWR | O_CREAT | O_EXCL, 0644);
    EXPECT_GE(fd, 0);
    const FileIdentity i = identify(fd);
    ::close(fd);
    return i;
  }
  test::Scratch scratch_;
  std::filesystem::path back_;
};

// Rank 0 as the other ranks see it: another process that holds GRID.OUT's
// lock while it lives.
class Rank0 {
 public:
  Rank0() {
    int ready[2];
    // On an early return held_ stays false, which stops the tests at their ASSERT_TRUE, and pid_
    // stays -1, so end() has nothing to do.
    if (pipe(ready) != 0 || pipe(hold_) != 0) return;
    // The child must close its copy of hold_[1]: while it kept one, its read of hold_[0] would
    // never see the end of the pipe and end() would wait forever.
    pid_ = fork();
    if (pid_ == 0) {
      ::close(hold_[1]);
      ::close(ready[0]);
      const int fd = ::open("GRID.OUT", O_RDWR);
      char c = hold_writers_lock(fd) ? 'y' : 'n';
      (void)!::write(ready[1], &c, 1);
      (void)!::read(hold_[0], &c, 1);  // until the end is asked
      // _exit skips the exit handlers and destructors copied from the test process, which are the
      // parent's to run.
      _exit(0);
    }
    ::close(ready[1]);
    ::close(hold_[0]);
    char c = 0;
    // Blocks until the child has tried for the lock, so the outcome is known when the constructor
    // returns. A child that died first gives an end of file, and a failed fork does too; both
    // leave held_ false.
    held_ = ::read(ready[0], &c, 1) == 1 && c == 'y';
    ::close(ready[0]);
  }
  ~Rank0() { end(); }
  bool held() const { return held_; }
  void end() {
    if (pid_ <= 0) return;
    ::close(hold_[1]);
    // Closing hold_[1] ends the child's read; waiting for its exit makes sure the lock is gone
    // before the test goes on.
    waitpid(pid_, nullptr, 0);
    // Makes the destructor's call harmless after an explicit end().
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int hold_[2] = {-1, -1};
  bool held_ = false;
};

TEST_F(KeptRecordsIn, WritesAtTheirOffsetsFromWhereTheyStoppedAndLetsGo) {
  const FileIdentity file = create();
  Rank0 rank0;
  ASSERT_TRUE(rank0.held());
  KeptRecords kept;
  ASSERT_TRUE(kept.open(file));
  std::string a = "AAAA", b = "BBBBBB";
  // keep() takes the bytes out of the string it is given, which is empty afterwards.
  kept.keep(0, a);
  kept.keep(16, b);
  EXPECT_TRUE(a.empty());
  // Point 16's block goes first, at offset 4: its six bytes fill 4 to 9 and leave a gap before
  // them.
  const Written wb = kept.write({16, 4, 0, 0});
  EXPECT_EQ(wb.error, 0);
  EXPECT_EQ(wb.reached, 6u);
  // `reached` counts from the start of the block's records, not of this write: 2 skipped and 2
  // written give 4. Bytes 0 and 1 stay zero, which shows that the skipped part was not written
  // again.
  const Written wa = kept.write({0, 0, 2, 0});  // the first two reached the file before
  EXPECT_EQ(wa.reached, 4u);
  EXPECT_EQ(test::read_file("GRID.OUT"), std::string("\0\0AABBBBBB", 10));
  kept.drop_before(16);
  EXPECT_EQ(kept.write({0, 0, 0, 0}).error, EIO);  // gone
  EXPECT_EQ(kept.close(), 0);
}

// Once rank 0 has ended, no rank writes: what rank 0 cut back stays so.
TEST_F(KeptRecordsIn, NothingIsWrittenOnceRankZeroHasEnded) {
  const FileIdentity file = create();
  Rank0 rank0;
  ASSERT_TRUE(rank0.held());
  KeptRecords kept;
  ASSERT_TRUE(kept.open(file));
  std::string a = "AAAA", b = "BBBB";
  kept.keep(0, a);
  kept.keep(16, b);
  // This write succeeds while rank 0 lives, so the later failure can only come from its end.
  EXPECT_EQ(kept.write({0, 0, 0, 0}).error, 0);
  rank0.end();
  const Written w = kept.write({16, 4, 0, 0});
  EXPECT_NE(w.error, 0);
  EXPECT_EQ(w.reached, 0u);
  EXPECT_EQ(test::read_file("GRID.OUT"), "AAAA");
}

// The cut of an end from outside only ever shortens the file.
TEST_F(KeptRecordsIn, TheCutForGoodShortensOnly) {
  test::write_file("GRID.OUT", "0123456789");
  const int fd = ::open("GRID.OUT", O_RDWR);
  ASSERT_GE(fd, 0);
  // A plain truncate to 20 would lengthen the ten bytes with zeros.
  cut_for_good(fd, 20);
  EXPECT_EQ(test::read_file("GRID.OUT"), "0123456789");
  cut_for_good(fd, 4);
  EXPECT_EQ(test::read_file("GRID.OUT"), "0123");
  ::close(fd);
}

TEST_F(KeptRecordsIn, NeverOpensAnotherFileOrALink) {
  const FileIdentity file = create();
  // Renaming keeps the first file and its inode alive, so the new GRID.OUT cannot be given the
  // same number.
  std::filesystem::rename("GRID.OUT", "first");
  test::write_file("GRID.OUT", "someone else's\n");
  KeptRecords kept;
  EXPECT_FALSE(kept.open(file));
  std::filesystem::remove("GRID.OUT");
  // The link leads to the very file that was identified, so comparing identities after following
  // it would accept it; the link itself has to be refused.
  std::filesystem::create_symlink("first", "GRID.OUT");
  EXPECT_FALSE(kept.open(file));
  std::filesystem::remove("GRID.OUT");
  EXPECT_FALSE(kept.open(file));  // none there
  EXPECT_FALSE(kept.is_open());
  EXPECT_EQ(test::read_file("first"), "");
}

}  // namespace
}  // namespace dk::mpi
