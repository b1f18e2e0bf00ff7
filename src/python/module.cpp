// driftkrig._core: the engine's runs on arrays, the deck reader and the
// report's number fields, for the Python package driftkrig (whose
// __init__.py documents them and adds the Python-side methods).
#include <pybind11/pybind11.h>

#include "companion/cli.h"
#include "python/bindings.h"

PYBIND11_MODULE(_core, m) {
  using namespace dk::python;
  m.doc() = "The engine of driftkrig on arrays; use the package driftkrig, not this module.";
  m.attr("version") = dk::companion::version_number();
  bind_records(m);
  bind_results(m);
  bind_runs(m);
  bind_deck(m);
  bind_placement(m);
  pybind11::module_ fields = m.def_submodule("fields");
  bind_fields(fields);
#ifdef DK_HAVE_VARIOGRAM
  bind_variogram(m);
  m.attr("has_variogram") = true;
#else
  m.attr("has_variogram") = false;
#endif
#ifdef DK_HAVE_DECK_RULES
  bind_deck_rules(m);
  m.attr("has_deck_rules") = true;
#else
  m.attr("has_deck_rules") = false;
#endif
}
