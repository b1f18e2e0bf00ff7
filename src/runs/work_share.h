// The size of the pieces a run's points are handed out in, to the threads
// of one process (chunks) or to the ranks of an MPI job (blocks).
#pragma once

#include <algorithm>
#include <cstdint>

namespace dk {

// Points per piece when `points` are shared among `workers`: an eighth of
// each one's share, so that every worker gets several and the last pieces
// keep the others idle for little time; at least 16, so that handing a
// piece out costs little next to estimating it, and at most `most`.
inline std::int64_t share_size(std::int64_t points, int workers, std::int64_t most) {
  const std::int64_t share = points / (8 * std::int64_t{std::max(workers, 1)});
  return std::clamp<std::int64_t>(share, 16, most);
}

}  // namespace dk
