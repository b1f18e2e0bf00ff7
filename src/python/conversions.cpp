#include "python/conversions.h"

#include <pybind11/numpy.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "deck/readers.h"

namespace dk::python {

namespace {

std::string text(double v) {
  return py::str(py::float_(v)).cast<std::string>();
}

[[noreturn]] void refuse(const std::string& message) { throw py::value_error(message); }

float checked_element(const char* name, py::ssize_t i, double v) {
  if (std::isnan(v)) refuse(std::string(name) + "[" + std::to_string(i) + "] is NaN");
  if (std::isinf(v))
    refuse(std::string(name) + "[" + std::to_string(i) + "] is " + text(v) +
           ": every element must be finite");
  const float f = static_cast<float>(v);
  if (std::isinf(f))
    refuse(std::string(name) + "[" + std::to_string(i) + "] = " + text(v) +
           " is beyond the float32 range");
  return f;
}

template <class T>
void convert(const char* name, const py::array& a, std::vector<float>& out) {
  const auto n = a.shape(0);
  const auto stride = a.strides(0);
  const char* p = static_cast<const char*>(a.data());
  out.resize(static_cast<std::size_t>(n));
  for (py::ssize_t i = 0; i < n; ++i) {
    T v;
    std::memcpy(&v, p + i * stride, sizeof v);
    out[static_cast<std::size_t>(i)] = checked_element(name, i, static_cast<double>(v));
  }
}

}  // namespace

float to_float(const char* name, double v) {
  if (std::isnan(v)) refuse(std::string(name) + " is NaN");
  if (std::isinf(v)) refuse(std::string(name) + " is " + text(v) + ": it must be finite");
  const float f = static_cast<float>(v);
  if (std::isinf(f)) refuse(std::string(name) + " = " + text(v) + " is beyond the float32 range");
  return f;
}

std::int32_t to_int32(const char* name, std::int64_t v) {
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    refuse(std::string(name) + " = " + std::to_string(v) + " does not fit in 32 bits");
  return static_cast<std::int32_t>(v);
}

std::vector<float> to_floats(const char* name, py::handle obj) {
  if (obj.is_none()) refuse(std::string(name) + " is None: it must be an array of numbers");
  const std::string not_array = std::string(name) + " must be an array-like of numbers";
  py::array a;
  try {
    // numpy.asarray, as py::array::ensure converts, but keeping the error.
    a = py::module_::import("numpy").attr("asarray")(obj);
  } catch (py::error_already_set& e) {
    // The input's own exception (raised in its __array__, say) goes with ours.
    py::raise_from(e, PyExc_ValueError, not_array.c_str());
    throw py::error_already_set();
  }
  if (a.ndim() != 1)
    refuse(std::string(name) + " must be one-dimensional (got " + std::to_string(a.ndim()) +
           " dimensions)");
  // Before any element is converted: a count beyond 32 bits is refused at once.
  if (a.shape(0) > std::numeric_limits<std::int32_t>::max())
    refuse(std::string(name) + " holds " + std::to_string(a.shape(0)) +
           " elements, more data than a 32-bit count holds");
  if (!a.dtype().attr("isnative").cast<bool>())
    a = a.attr("astype")(a.dtype().attr("newbyteorder")("="));
  const char kind = a.dtype().kind();
  const auto size = a.dtype().itemsize();
  std::vector<float> out;
  if (kind == 'f' && size == 4) {
    convert<float>(name, a, out);
  } else if (kind == 'f' && size == 8) {
    convert<double>(name, a, out);
  } else if (kind == 'i' || kind == 'u' || kind == 'b') {
    // numpy rounds integers to nearest float32 in one step.
    convert<float>(name, a.attr("astype")("float32"), out);
  } else if (kind == 'f') {
    convert<double>(name, a.attr("astype")("float64"), out);
  } else {
    refuse(std::string(name) + " must hold real numbers (got dtype " +
           py::str(a.dtype()).cast<std::string>() + ")");
  }
  return out;
}

DataSet to_data(py::handle x, py::handle y, py::handle values) {
  DataSet d;
  d.X = to_floats("x", x);
  d.Y = to_floats("y", y);
  d.VALUE = to_floats("values", values);
  if (d.Y.size() != d.X.size() || d.VALUE.size() != d.X.size())
    refuse("x, y and values must have one length (got " + std::to_string(d.X.size()) + ", " +
           std::to_string(d.Y.size()) + " and " + std::to_string(d.VALUE.size()) + ")");
  if (d.X.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    refuse("x, y and values hold more data than a 32-bit count holds");
  d.NDATA = static_cast<std::int32_t>(d.X.size());
  return d;
}

SearchParams to_search(std::int64_t nclose, double radius, std::int64_t drift) {
  SearchParams sp;
  sp.ISTAT = to_int32("drift", drift);
  sp.NCLOSE = to_int32("nclose", nclose);
  sp.RADIUS = to_float("radius", radius);
  if (sp.RADIUS < 0) refuse("radius = " + text(radius) + " is negative");
  if (sp.NCLOSE < 1) refuse("nclose = " + std::to_string(nclose) + " is below 1");
  const std::int32_t given = sp.NCLOSE;
  if (sp.NCLOSE > kNcloseCap) sp.NCLOSE = kNcloseCap;
  derive_nmin(sp);
  if (sp.NCLOSE < 1 || sp.NCLOSE > kMaxNclose)
    refuse("drift = " + std::to_string(sp.ISTAT) + " needs more than " +
           std::to_string(kMaxNclose) + " neighbours (NMIN = drift*drift + 2), beyond the limit of " +
           std::to_string(kMaxNclose));
  if (given > kNcloseCap && given != sp.NCLOSE)
    refuse("nclose = " + std::to_string(given) + " is above the limit of " +
           std::to_string(kNcloseCap) + " neighbours");
  return sp;
}

int to_threads(const py::object& threads) {
  if (threads.is_none()) return 0;
  PyObject* index = PyNumber_Index(threads.ptr());
  if (!index) {
    PyErr_Clear();
    throw py::type_error("threads must be an integer or None");
  }
  const auto value = py::reinterpret_steal<py::int_>(index);
  int overflow = 0;
  const long long n = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  // "At most this many": any count beyond the CPUs, however large, is all of them.
  if (overflow > 0) return 4096;
  if (overflow < 0 || n < 1)
    refuse("threads = " + py::str(py::object(value)).cast<std::string>() +
           " is below 1 (None: all CPUs)");
  return n > 4096 ? 4096 : static_cast<int>(n);
}

}  // namespace dk::python
