#include "runs/point_output.h"

namespace dk {

void PointOutput::clear() {
  report_.text.clear();
  grid_.clear();
  warnings_.clear();
  ends_.clear();
}

}  // namespace dk
