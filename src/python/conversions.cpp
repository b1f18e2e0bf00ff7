/*
 * Turns Python arguments into the engine's floats, integers, data block and search settings.
 * Float, 32-bit integer, search and thread-count checks are delegated to binding::checked_*
 * functions; the code here deals with what is particular to Python, such as dtype, byte order,
 * stride and the exception to raise. to_floats brings its input to a native one-dimensional array,
 * then picks the convert instance that matches the element type. to_data runs it on x, y and
 * values in turn and hands the three vectors on for a joint check.
 */
#include "python/conversions.h"

#include <pybind11/numpy.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "binding/arguments.h"

namespace dk::python {

namespace {

[[noreturn]] void refuse(const std::string& message) { throw py::value_error(message); }

// Reads elements through the array's byte stride, so slices such as a[::2] or a[::-1] need no
// copy, and with memcpy, since an element may be unaligned. T must match the array's dtype in
// native byte order; to_floats sees to both. Widening a float to double is exact, so float32
// values reach the check unchanged.
template <class T>
void convert(const char* name, const py::array& a, std::vector<float>& out) {
  const auto n = a.shape(0);
  const auto stride = a.strides(0);
  const char* p = static_cast<const char*>(a.data());
  out.resize(static_cast<std::size_t>(n));
  for (py::ssize_t i = 0; i < n; ++i) {
    T v;
    std::memcpy(&v, p + i * stride, sizeof v);
    out[static_cast<std::size_t>(i)] =
        binding::checked_element(name, static_cast<std::size_t>(i), static_cast<double>(v));
  }
}

}  // namespace

float to_float(const char* name, double v) { return binding::checked_float(name, v); }

std::int32_t to_int32(const char* name, std::int64_t v) { return binding::checked_int32(name, v); }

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
    // raise_from has already set the ValueError with its cause; this picks up that pending error
    // and throws it as a C++ exception.
    throw py::error_already_set();
  }
  if (a.ndim() != 1)
    refuse(std::string(name) + " must be one-dimensional (got " + std::to_string(a.ndim()) +
           " dimensions)");
  // Before any element is converted: a count beyond 32 bits is refused at once.
  if (a.shape(0) > std::numeric_limits<std::int32_t>::max())
    refuse(std::string(name) + " holds " + std::to_string(a.shape(0)) +
           " elements, more data than a 32-bit count holds");
  // convert copies raw bytes, so big-endian data on a little-endian machine must be swapped first.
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

std::vector<double> to_doubles(const char* name, py::handle obj) {
  const auto a = py::array_t<double, py::array::forcecast>::ensure(obj);
  // ensure clears the Python error and returns a null array when conversion fails, so that case is
  // tested before ndim is read.
  if (!a || a.ndim() != 1)
    throw py::value_error(std::string(name) + " must be a one-dimensional array of numbers");
  std::vector<double> v(a.data(), a.data() + a.size());
  for (std::size_t i = 0; i < v.size(); ++i)
    if (!std::isfinite(v[i]))
      throw py::value_error(std::string(name) + "[" + std::to_string(i) + "] is not finite");
  return v;
}

DataSet to_data(py::handle x, py::handle y, py::handle values) {
  // One at a time, so that the first bad argument is the one named.
  std::vector<float> xs = to_floats("x", x);
  std::vector<float> ys = to_floats("y", y);
  std::vector<float> vs = to_floats("values", values);
  return binding::checked_data(std::move(xs), std::move(ys), std::move(vs), "x, y and values");
}

SearchParams to_search(std::int64_t nclose, double radius, std::int64_t drift) {
  return binding::checked_search(nclose, radius, drift);
}

int to_threads(const py::object& threads) {
  if (threads.is_none()) return 0;
  // Takes any object with __index__, numpy integers included, and rejects floats, even 2.0.
  PyObject* index = PyNumber_Index(threads.ptr());
  if (!index) {
    PyErr_Clear();
    throw py::type_error("threads must be an integer or None");
  }
  const auto value = py::reinterpret_steal<py::int_>(index);
  int overflow = 0;
  // A value outside long long sets overflow to 1 or -1 without raising, so overflow must be tested
  // before n is used.
  const long long n = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
  // "At most this many": any count beyond the CPUs, however large, is all of them.
  if (overflow > 0) return binding::checked_threads(std::numeric_limits<std::int64_t>::max());
  if (overflow < 0)
    refuse("threads = " + py::str(py::object(value)).cast<std::string>() + " is below 1");
  return binding::checked_threads(n);
}

}  // namespace dk::python
