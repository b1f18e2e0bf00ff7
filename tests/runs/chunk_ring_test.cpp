// The ring's bookkeeping as the point loop reads it once its workers are
// joined: which chunks are ready to be written after the run was ended.
#include "runs/chunk_ring.h"

#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <stdexcept>
#include <vector>

namespace dk {
namespace {

// One worker's window full of computed chunks that were never written
// because the run was over first (a worker failed): exactly those chunks
// are ready, not the ones beyond, which were never handed out and share
// their entries.
TEST(ChunkRing, OnlyChunksHandedOutAreReadyAfterTheRunIsOver) {
  ChunkRing ring(10, 1, nullptr);
  const std::int64_t window = static_cast<std::int64_t>(ChunkRing::kSlotsPerWorker);
  std::vector<ChunkRing::Claim> claims;
  for (std::int64_t c = 0; c < window; ++c) {
    const std::optional<ChunkRing::Claim> claim = ring.claim(0);
    ASSERT_TRUE(claim);
    EXPECT_EQ(claim->chunk, c);
    claims.push_back(*claim);
  }
  ring.worker_failed(std::make_exception_ptr(std::runtime_error("lost")));
  int writes = 0;
  for (const ChunkRing::Claim& c : claims)
    ring.computed(c, [&](std::int64_t, std::size_t) { ++writes; });
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(ring.written(), 0);
  for (std::int64_t c = 0; c < window; ++c) EXPECT_TRUE(ring.ready(c)) << "chunk " << c;
  for (std::int64_t c = window; c < 10; ++c) EXPECT_FALSE(ring.ready(c)) << "chunk " << c;
}

}  // namespace
}  // namespace dk
