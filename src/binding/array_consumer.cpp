/*
 * Stores each point's result straight at its own index, while warnings wait in their slot until
 * the chunk is written and then join the common list. After a failure, the delivered count marks
 * where results must be wiped.
 */
#include "binding/array_consumer.h"

#include <limits>

namespace dk::binding {

ArrayConsumer::ArrayConsumer(const Targets& targets, const PointArrays& arrays)
    : targets_(targets), arrays_(arrays) {}

ArrayConsumer::ArrayConsumer(const Targets& targets, const PointArrays& arrays, const DataSet& data,
                             JackknifeTable& table)
    : targets_(targets), arrays_(arrays), data_(&data), table_(&table) {}

void ArrayConsumer::point(std::size_t slot, const PointResult& r) {
  switch (r.outcome) {
    // The arrays are left untouched here, so the caller's initial NaN stays as the answer.
    case PointOutcome::TooFewNeighbours: return;
    case PointOutcome::Singular: {
      std::string w = targets_.singular_warning(r.point, r.target);
      while (!w.empty() && (w.back() == '\n' || w.back() == '\r')) w.pop_back();
      warnings_[slot].push_back(std::move(w));
      return;
    }
    case PointOutcome::Estimated: break;
  }
  const auto k = static_cast<std::size_t>(r.point);
  if (data_) {
    // The same terms as the report's, from the same floats.
    const auto i = static_cast<std::int32_t>(r.point + 1);
    // record and value take data numbers from 1, the arrays an index from 0: point 0 is datum 1.
    const JackknifeTerms t = table_->record(i, data_->value(i), r.estimate);
    arrays_.error[k] = t.ERROR;
    arrays_.jackknife[k] = t.JNIFE;
  }
  arrays_.estimate[k] = r.estimate.ESTIMATE;
  arrays_.variance[k] = r.estimate.variance;
}

void ArrayConsumer::write_chunk(std::size_t slot, const ChunkSpan& span) {
  // Point order in the common list rests on chunks being written in order.
  for (std::string& w : warnings_[slot]) warnings.push_back(std::move(w));
  warnings_[slot].clear();
  delivered_.store(span.end, std::memory_order_relaxed);
}

void ArrayConsumer::clear_undelivered(std::int64_t count) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Workers may have stored results past the last delivered chunk. With 200 delivered of 500,
  // elements 200 to 499 are reset.
  for (std::int64_t k = delivered(); k < count; ++k) {
    const auto i = static_cast<std::size_t>(k);
    arrays_.estimate[i] = nan;
    arrays_.variance[i] = nan;
    if (data_) {
      arrays_.error[i] = nan;
      arrays_.jackknife[i] = nan;
      table_->ERROR[i] = table_->VAR[i] = table_->JNIFE[i] = 0.0f;
    }
  }
}

}  // namespace dk::binding
