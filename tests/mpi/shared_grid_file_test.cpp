// Which GRID.OUT a rank may write to, and its records written at offsets.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "support/files.h"
#include "mpi/shared_grid_file.h"

namespace dk::mpi {
namespace {

// File system types as Linux's statfs numbers them: one shared between machines, one local to its
// machine.
constexpr std::int64_t kNfs = 0x6969, kExt4 = 0xEF53;

// dev is passed twice, for the file and for its directory, which lie on the same device here.
FileIdentity id(const char* host, std::uint64_t dev, std::uint64_t ino, std::uint64_t dir_ino,
                std::int64_t fs) {
  return FileIdentity{host, dev, ino, dev, dir_ino, fs};
}

// On one host the device and inode must both match. Between hosts the device number says nothing
// (41 and 43 are the same NFS mount), so the file system must be a shared one and the inodes of
// file and directory must agree. Equal numbers on two local disks prove nothing, and an empty host
// name matches not even itself.
TEST(SharedGridFile, OnlyTheVeryFileRankZeroCreatedIsTheSame) {
  const FileIdentity rank0 = id("a", 2049, 77, 12, kExt4);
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
  for (const auto& c : cases) EXPECT_EQ(same_file(c.here, c.there), c.same) << c.what;
}

// KeptRecords is given an identity and no path, so each test works in a scratch directory made
// current. The current directory belongs to the whole process: TearDown goes back before scratch_
// is destroyed.
class KeptRecordsIn : public ::testing::Test {
 protected:
  void SetUp() override {
    back_ = std::filesystem::current_path();
    std::filesystem::current_path(scratch_.dir);
  }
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

TEST_F(KeptRecordsIn, WritesAtTheirOffsetsFromWhereTheyStoppedAndLetsGo) {
  const FileIdentity file = create();
  KeptRecords kept;
  ASSERT_TRUE(kept.open(file));
  std::string a = "AAAA", b = "BBBBBB";
  kept.keep(0, a);
  kept.keep(16, b);
  EXPECT_TRUE(a.empty());
  // Block 16 goes to offset 4, before block 0 is written: the order of the writes is free.
  const Written wb = kept.write({16, 4, 0, 0});
  EXPECT_EQ(wb.error, 0);
  EXPECT_EQ(wb.reached, 6u);
  // The offset is that of the block's start, and 2 bytes are skipped from there, so "AA" lands at
  // 2. reached counts the skipped bytes too, hence 4; bytes 0 and 1 were never written in this
  // test and read back as zeros.
  const Written wa = kept.write({0, 0, 2, 0});  // the first two reached the file before
  EXPECT_EQ(wa.reached, 4u);
  EXPECT_EQ(test::read_file("GRID.OUT"), std::string("\0\0AABBBBBB", 10));
  kept.drop_before(16);
  EXPECT_EQ(kept.write({0, 0, 0, 0}).error, EIO);  // gone
  EXPECT_EQ(kept.close(), 0);
}

TEST_F(KeptRecordsIn, NeverOpensAnotherFileOrALink) {
  const FileIdentity file = create();
  // Renamed, not removed: the file keeps its inode, so the new GRID.OUT cannot be given the same
  // number and pass for it.
  std::filesystem::rename("GRID.OUT", "first");
  test::write_file("GRID.OUT", "someone else's\n");
  KeptRecords kept;
  EXPECT_FALSE(kept.open(file));
  std::filesystem::remove("GRID.OUT");
  // Following this link would lead to the very file that was identified, so comparing identities
  // after following it would not be enough to refuse it.
  std::filesystem::create_symlink("first", "GRID.OUT");
  EXPECT_FALSE(kept.open(file));
  std::filesystem::remove("GRID.OUT");
  EXPECT_FALSE(kept.open(file));  // none there
  EXPECT_FALSE(kept.is_open());
  EXPECT_EQ(test::read_file("first"), "");
}

}  // namespace
}  // namespace dk::mpi
