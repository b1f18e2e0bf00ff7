#include "runs/point_output.h"

namespace dk {

void PointOutput::clear() {
  report_.text.clear();
  grid_.clear();
  warnings_.clear();
  ends_.clear();
}

void PointOutput::append_point(std::string_view report, std::string_view grid,
                               std::string_view warning) {
  report_.text.append(report);
  grid_.append(grid);
  warnings_.append(warning);
  end_point();
}

}  // namespace dk
