/*
 * Formats chosen numbers through the program's own report and GRID.OUT writers and hands the exact
 * text back to Python. The report lines and the summary are written to a Report over an in-memory
 * sink by report_text, while the grid record is appended straight to a string. All results are
 * bytes, not str, so no decoding comes between the writers and a test that compares them. The
 * values arrive as C++ floats, so a Python float is narrowed to float32 before it is formatted.
 */
#include <cstdint>
#include <string>

#include "base/sink.h"
#include "python/bindings.h"
#include "report/layouts.h"
#include "report/report.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace dk::python {
namespace {

// The sink is declared before the report that writes to it, so it outlives it; the text is copied
// into the bytes object before both go.
template <class F>
py::bytes report_text(F&& write) {
  StringSink sink;
  Report r = Report::continuing(sink);
  write(r);
  return py::bytes(sink.text);
}

}  // namespace

void bind_fields(py::module_& f) {
  f.doc() = "The program's report lines and GRID.OUT records for given floats (for tests).";
  f.def(
      "grid_line",
      [](std::int32_t row, std::int32_t col, float y, float x, float e, float v) {
        return report_text([&](Report& r) { write_grid_line(r, row, col, y, x, e, v); });
      },
      "row"_a, "col"_a, "y"_a, "x"_a, "estimate"_a, "variance"_a,
      "A grid node's report line, with the line end before it, as bytes.");
  f.def(
      "grid_record",
      [](std::int32_t row, std::int32_t col, float y, float x, float e, float v) {
        std::string out;
        append_grid_record(out, row, col, y, x, e, v);
        return py::bytes(out);
      },
      "row"_a, "col"_a, "y"_a, "x"_a, "estimate"_a, "variance"_a,
      "A grid node's GRID.OUT record (two lines), as bytes.");
  f.def(
      "cv_line",
      [](std::int32_t loc, float y, float x, float value, float e, float err, float jn, float var) {
        return report_text([&](Report& r) { write_cv_line(r, loc, y, x, value, e, err, jn, var); });
      },
      "loc"_a, "y"_a, "x"_a, "value"_a, "estimate"_a, "error"_a, "jackknife"_a, "variance"_a,
      "A datum's cross-validation line, with the line end before it.");
  f.def(
      "cv_summary",
      [](float me, float mse, float mv, float ve, float mj, float vj) {
        return report_text([&](Report& r) { write_cv_summary(r, me, mse, mv, ve, mj, vj); });
      },
      "mean_error"_a, "mean_squared_error"_a, "mean_variance"_a, "error_variance"_a,
      "jackknife_mean"_a, "jackknife_variance"_a,
      "The cross-validation's summary block, with the line end before it.");
}

}  // namespace dk::python
