// How the report shows one target point: its report line and GRID.OUT
// record, its standard-error warning, or nothing, laid out into a
// OutputBuffer (formatted where the point was estimated, written in order
// later by write_in_order in runs/report_writer.h).
#pragma once

#include <vector>

#include "model/dataset.h"
#include "report/layouts.h"
#include "runs/jackknife.h"
#include "runs/point_loop.h"
#include "runs/output_buffer.h"
#include "runs/targets.h"

namespace dk {

class PointLayout {
 public:
  explicit PointLayout(const Targets& targets) : targets_(targets) {}
  virtual ~PointLayout() = default;

  // A point without enough neighbours: nothing; a singular one: its
  // warning; an estimated one: its line (and record). Then the point's end.
  void put(const PointResult& r, OutputBuffer& out) const;

 protected:
  virtual void estimated(const PointResult& r, OutputBuffer& out) const = 0;
  const Targets& targets_;
};

// A grid node's line and GRID.OUT record. The fields of the first rows'
// and columns' numbers and coordinates are worked out once for the run,
// shared by all nodes of a row or a column.
class GridPointLayout final : public PointLayout {
 public:
  explicit GridPointLayout(const Targets& targets);

 private:
  void estimated(const PointResult& r, OutputBuffer& out) const override;
  // Rows (columns) 1 .. size(); entries of coordinates that overflow are
  // never used.
  std::vector<GridAxisText> rows_, columns_;
};

// A datum's line; its terms also into `table` (datum i's elements only).
class CvPointLayout final : public PointLayout {
 public:
  CvPointLayout(const Targets& targets, const DataSet& data, JackknifeTable& table)
      : PointLayout(targets), data_(data), table_(table) {}

 private:
  void estimated(const PointResult& r, OutputBuffer& out) const override;
  const DataSet& data_;
  JackknifeTable& table_;
};

}  // namespace dk
