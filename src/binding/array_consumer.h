// A binding's consumer of the point loop: each point's estimate and
// variance written by its worker straight into the result arrays (NaN where
// there is none), a cross-validation's error and jackknife term beside
// them, and the warnings collected in point order as the program's texts.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <vector>

#include "model/dataset.h"
#include "runs/jackknife.h"
#include "runs/point_loop.h"
#include "runs/targets.h"

namespace dk::binding {

// Output arrays of the run's points, element k for point k; `error` and
// `jackknife` for a cross-validation only.
struct PointArrays {
  float* estimate = nullptr;
  float* variance = nullptr;
  float* error = nullptr;
  float* jackknife = nullptr;
};

class ArrayConsumer final : public PointConsumer {
 public:
  // Grid nodes.
  ArrayConsumer(const Targets& targets, const PointArrays& arrays);
  // The data of a cross-validation, their terms also into `table`.
  ArrayConsumer(const Targets& targets, const PointArrays& arrays, const DataSet& data,
                JackknifeTable& table);

  void slots(std::size_t count) override { warnings_.resize(count); }
  void begin_chunk(std::size_t slot, std::int64_t) override { warnings_[slot].clear(); }
  void point(std::size_t slot, const PointResult& r) override;
  void write_chunk(std::size_t slot, const ChunkSpan& span) override;

  // The points before this one have all been delivered, in order (read by
  // the waiting thread while the run goes on).
  std::int64_t delivered() const { return delivered_.load(std::memory_order_relaxed); }
  // After a failure: the elements of the points from delivered() on back to
  // NaN (and zero in the table), as chunks beyond the failure are dropped.
  void clear_undelivered(std::int64_t count);

  std::vector<std::string> warnings;  // one per singular point, in point order

 private:
  const Targets& targets_;
  PointArrays arrays_;
  const DataSet* data_ = nullptr;
  JackknifeTable* table_ = nullptr;
  std::vector<std::vector<std::string>> warnings_;  // per slot
  std::atomic<std::int64_t> delivered_{0};
};

}  // namespace dk::binding
