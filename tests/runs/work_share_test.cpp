#include "runs/work_share.h"

#include <gtest/gtest.h>

namespace dk {
namespace {

// The threads' chunks (at most 256) and the ranks' blocks (at most 4096)
// come from one rule: an eighth of each worker's share, 16 at least.
TEST(ShareSize, EighthOfEachShareBetweenSixteenAndTheCap) {
  struct Case {
    std::int64_t points;
    int workers;
    std::int64_t most, size;
  };
  for (const Case& c :
       {Case{0, 4, 256, 16}, Case{100, 1, 256, 16}, Case{1000, 0, 256, 125},
        Case{1000, -3, 256, 125}, Case{8 * 3 * 200 + 23, 3, 256, 200}, Case{1000000, 2, 256, 256},
        Case{1000000, 2, 4096, 4096}, Case{1000000, 64, 4096, 1953}}) {
    SCOPED_TRACE(testing::Message() << c.points << " points, " << c.workers << " workers");
    EXPECT_EQ(share_size(c.points, c.workers, c.most), c.size);
  }
}

}  // namespace
}  // namespace dk
