#include <pybind11/numpy.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "companion/cli.h"
#include "companion/deck_input.h"
#include "companion/quoting.h"
#include "python/bindings.h"
#include "python/interruptible.h"
#include "python/placed_grid.h"
#include "python/result_types.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace dk::python {
namespace {

// Copies the values, so that the array owns its memory and outlives the deck contents.
py::array_t<float> float_array(const std::vector<float>& v) {
  py::array_t<float> a(static_cast<py::ssize_t>(v.size()));
  std::copy(v.begin(), v.end(), a.mutable_data());
  return a;
}

[[noreturn]] void deck_error(const std::string& message) {
  py::object errors = py::module_::import("driftkrig._errors");
  PyErr_SetString(errors.attr("DeckError").ptr(), message.c_str());
  throw py::error_already_set();
}

py::object read_deck(const std::string& path) {
  // A folder opens, and its first read fails: the system's word for it.
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    deck_error(companion::quoted_name(path) + ": " + std::strerror(EISDIR));
  // Read on a thread of its own, so that Ctrl-C is taken at once even where
  // the read waits (a FIFO without its writer).
  const auto read = std::make_shared<companion::DeckContents>();
  try {
    wait_interruptibly([read, path] { *read = companion::load_deck(path); });
  } catch (const companion::ToolFailure& e) {
    deck_error(e.what());
  }
  const companion::DeckContents& d = *read;
  const bool grid = d.IOPT == companion::kGridEstimation;
  PlacedGrid placed;
  static_cast<GridRecord&>(placed) = d.grid;
  placed.origin = d.origin;
  const auto n = static_cast<std::size_t>(d.data.NDATA);
  auto first = [&](const std::vector<float>& v) {
    return float_array(std::vector<float>(v.begin(), v.begin() + static_cast<long>(n)));
  };
  // The name's bytes as the system's str (surrogates for bytes that are
  // not UTF-8, as os.listdir gives them).
  const py::object name = py::module_::import("os").attr("fsdecode")(py::bytes(d.path));
  return to_python(Deck{
      name, py::cast(d.IOPT), py::cast(d.vg), py::cast(d.sp.NCLOSE), py::cast(d.sp.RADIUS),
      py::cast(d.sp.ISTAT), py::cast(d.sp.NMIN), grid ? py::cast(placed) : py::object(py::none()),
      py::make_tuple(d.origin.x, d.origin.y), first(d.data.X), first(d.data.Y), first(d.data.VALUE),
      py::cast(d.data_extent.XMAX), py::cast(d.data_extent.YMAX)});
}

}  // namespace

void bind_deck(py::module_& m) { m.def("read_deck", &read_deck, "path"_a); }

}  // namespace dk::python
