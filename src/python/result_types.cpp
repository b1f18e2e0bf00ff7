/*
 * Makes the Python classes GridResult, CrossValidation, Deck and ModelChoice from one field table
 * each, so that they behave much like dataclasses. bind_record adds what they share, such as repr,
 * equality and pickling; bind_results then gives each its own __init__, which ends in set_fields.
 * to_python reads a C++ result through the same table and calls the class with the values by
 * position. The table, the parameters of __init__ and the tuple given to set_fields must therefore
 * keep one order, and bind_results must run before the first to_python.
 */
#include "python/result_types.h"

#include <pybind11/numpy.h>

#include <cstddef>
#include <string>

#include "python/bindings.h"

namespace py = pybind11;
using namespace pybind11::literals;

namespace dk::python {
namespace {

// One entry of a field table: the attribute's name in Python and the member of the C++ struct that
// to_python fills it from.
template <class T>
struct Field {
  const char* name;
  py::object T::*member;
};

// The methods made by bind_record keep a reference to this table and not a copy, so it must live
// as long as the classes do, as a constant at namespace scope does. The same holds for the tables
// below.
constexpr Field<GridResult> kGridResultFields[] = {{"grid", &GridResult::grid},
                                                   {"estimate", &GridResult::estimate},
                                                   {"variance", &GridResult::variance},
                                                   {"warnings", &GridResult::warnings}};

constexpr Field<CrossValidation> kCrossValidationFields[] = {
    {"estimate", &CrossValidation::estimate},   {"error", &CrossValidation::error},
    {"jackknife", &CrossValidation::jackknife}, {"variance", &CrossValidation::variance},
    {"summary", &CrossValidation::summary},     {"warnings", &CrossValidation::warnings}};

// The order here is also the order of Deck's positional arguments, of __match_args__ and of the
// pickled values, so a new field has to be put at the same place in the table and in __init__.
constexpr Field<Deck> kDeckFields[] = {
    {"path", &Deck::path},     {"mode", &Deck::mode},     {"variogram", &Deck::variogram},
    {"nclose", &Deck::nclose}, {"radius", &Deck::radius}, {"drift", &Deck::drift},
    {"nmin", &Deck::nmin},     {"grid", &Deck::grid},     {"origin", &Deck::origin},
    {"x", &Deck::x},           {"y", &Deck::y},           {"values", &Deck::values},
    {"xmax", &Deck::xmax},     {"ymax", &Deck::ymax}};

constexpr Field<ModelChoice> kModelChoiceFields[] = {
    {"variogram", &ModelChoice::variogram},
    {"drift", &ModelChoice::drift},
    {"nclose", &ModelChoice::nclose},
    {"radius", &ModelChoice::radius},
    {"table", &ModelChoice::table},
    {"why", &ModelChoice::why},
    {"cross_validated", &ModelChoice::cross_validated},
    {"step", &ModelChoice::step}};

// How two records of one type compare.
enum class Equality {
  // Field by field, arrays by dtype, shape and bytes (as Variogram and Grid
  // compare their floats), anything else by !=.
  ArraysByBytes,
  // As the tuples of their fields compare, and hashed as that tuple.
  FieldTuple,
};

// As Python's `a == b` (Py_EQ) or `a != b` (Py_NE): no shortcut for one
// object compared with itself.
py::object compare(py::handle a, py::handle b, int op) {
  // The result is an object and not a bool because arrays compare element by element. It is a new
  // reference, which the steal below takes over; null means that the comparison raised.
  PyObject* r = PyObject_RichCompare(a.ptr(), b.ptr(), op);
  if (!r) throw py::error_already_set();
  return py::reinterpret_steal<py::object>(r);
}

// As Python's `if x:` (an array's ambiguous truth raises its ValueError).
bool truth(const py::object& x) {
  const int t = PyObject_IsTrue(x.ptr());
  if (t < 0) throw py::error_already_set();
  return t != 0;
}

// The dtype and the shape are needed beside the bytes: an int32 0 and a float32 0.0 have the same
// bytes, as may arrays of shapes (2, 3) and (3, 2). The bytes come last because tobytes copies the
// whole array. NaNs of the same bits count as equal, so results with unestimated nodes can be
// compared.
bool same_array(py::handle u, py::handle v) {
  return py::isinstance<py::array>(u) && py::isinstance<py::array>(v) &&
         truth(compare(u.attr("dtype"), v.attr("dtype"), Py_EQ)) &&
         truth(compare(u.attr("shape"), v.attr("shape"), Py_EQ)) &&
         truth(compare(u.attr("tobytes")(), v.attr("tobytes")(), Py_EQ));
}

// The Python class of records of T; it holds nothing itself: the fields are
// the instance's attributes, kept in its __dict__ as a dataclass keeps them
// (so that they are not properties of the class).
template <class T>
struct Record {};

// Reads the attributes as they are now, so a field reassigned on a record that is not frozen shows
// its new value in pickles; a deleted one raises AttributeError.
template <class T, std::size_t N>
py::tuple field_values(py::object self, const Field<T> (&fields)[N]) {
  py::tuple t(N);
  for (std::size_t i = 0; i < N; ++i) t[i] = self.attr(fields[i].name);
  return t;
}

// Raises what a frozen dataclass raises; it is a subclass of AttributeError, so callers that catch
// that class catch this too.
[[noreturn]] void frozen(const std::string& message) {
  const py::object error = py::module_::import("dataclasses").attr("FrozenInstanceError");
  PyErr_SetString(error.ptr(), message.c_str());
  throw py::error_already_set();
}

// Sets the fields of a record just made (past a frozen record's __setattr__).
template <class T, std::size_t N>
void set_fields(const py::object& make, py::object self, const Field<T> (&fields)[N],
                const py::tuple& values) {
  // Runs the plain C++ constructor first: pybind11 refuses an instance whose C++ part was not made
  // by the time __init__ returns.
  make(self);
  for (std::size_t i = 0; i < N; ++i) {
    const py::str key(fields[i].name);
    // Stores into the instance's __dict__ directly. An ordinary setattr would go through the
    // class's __setattr__, which for a frozen record always raises, even during its own __init__.
    if (PyObject_GenericSetAttr(self.ptr(), key.ptr(), values[i].ptr()) < 0)
      throw py::error_already_set();
  }
}

// What bind_record leaves for its caller to finish: the class still lacks an __init__, and the one
// added to it must call `make`, through set_fields.
template <class T>
struct Bound {
  py::class_<Record<T>> cls;
  py::object make;  // makes the C++ part; for the __init__ that set_fields ends
};

// The class `name` over `fields`, but for its __init__: the fields as
// attributes (which cannot be set or deleted where `frozen_fields`), a repr
// that shows them, equality as `eq` says (another type is not equal), and
// pickling.
template <class T, std::size_t N>
Bound<T> bind_record(py::module_& m, const char* name, const char* doc, const Field<T> (&fields)[N],
                     bool frozen_fields, Equality eq) {
  // dynamic_attr gives each instance a __dict__. The fields live there, and __reduce__ reads it.
  py::class_<Record<T>> c(m, name, doc, py::dynamic_attr());
  // Messages name the type as the package does ("unhashable type: 'Deck'").
  c.attr("__name__") = py::str(name);
  // The default constructor is defined only to get hold of its function, then taken off the class
  // again. Left there, it would become an overload of the __init__ added later, and Deck() without
  // arguments would make a record that has no fields.
  c.def(py::init<>());
  const py::object make = c.attr("__init__");
  py::delattr(c, "__init__");
  py::tuple names(N);
  for (std::size_t i = 0; i < N; ++i) names[i] = py::str(fields[i].name);
  // Lets a class pattern take the fields by position: case GridResult(g, e) binds the grid and the
  // estimate.
  c.attr("__match_args__") = names;
  if (frozen_fields) {
    // Refuses every name, not only those of the fields, so a frozen record takes no extra
    // attributes either.
    c.def("__setattr__", [](py::handle, const std::string& key, py::handle) {
      frozen("cannot assign to field '" + key + "'");
    });
    c.def("__delattr__",
          [](py::handle, const std::string& key) { frozen("cannot delete field '" + key + "'"); });
  }
  c.def("__repr__", [&fields](py::object self) {
    py::list parts;
    for (const Field<T>& f : fields)
      parts.append(py::str(f.name) + py::str("=") + py::repr(self.attr(f.name)));
    // Takes the name from the instance's own type, so a subclass is shown under its own name.
    return py::str(self.get_type().attr("__qualname__")) + py::str("(") +
           py::str(", ").attr("join")(parts) + py::str(")");
  });
  c.def(
      "__eq__",
      [&fields, eq](py::object self, py::object other) -> py::object {
        // The types must be identical; a subclass does not count. NotImplemented lets Python ask
        // the other operand before it settles on unequal.
        if (!self.get_type().is(other.get_type()))
          return py::reinterpret_borrow<py::object>(Py_NotImplemented);
        // Tuples take an item that is the same object on both sides as equal without comparing it,
        // so a NaN object shared by both records does not make them differ here; in the loop below
        // it would.
        if (eq == Equality::FieldTuple)
          return compare(field_values(self, fields), field_values(other, fields), Py_EQ);
        for (const Field<T>& f : fields) {
          const py::object u = self.attr(f.name), v = other.attr(f.name);
          // One array is enough to come this way: != between an array and something else may give
          // an array, whose truth raises ValueError. same_array simply says no when only one side
          // is an array.
          if (py::isinstance<py::array>(u) || py::isinstance<py::array>(v)) {
            if (!same_array(u, v)) return py::bool_(false);
          } else if (truth(compare(u, v, Py_NE))) {
            return py::bool_(false);
          }
        }
        return py::bool_(true);
      },
      "other"_a);
  // Equal records hash alike, as both methods use the same tuple; a field that cannot be hashed,
  // such as a list, raises TypeError. The classes compared by bytes get no __hash__, and pybind11
  // then marks them unhashable because they define __eq__.
  if (eq == Equality::FieldTuple)
    c.def("__hash__", [&fields](py::object self) { return py::hash(field_values(self, fields)); });
  // The fields by name as well, as the module's dicts gave them; the
  // record is still not iterable.
  c.def("__getitem__", [&fields](py::object self, const std::string& key) {
    // Looks only among the fields: an extra attribute set on the instance is not found this way
    // and raises KeyError.
    for (const Field<T>& f : fields)
      if (key == f.name) return py::object(self.attr(f.name));
    throw py::key_error(key);
  });
  // A class with __getitem__ and no __iter__ is accepted by iter(), which then asks for items 0, 1
  // and so on; None makes iter() raise TypeError at once.
  c.attr("__iter__") = py::none();
  // Made again from the fields, with any other attributes.
  c.def("__reduce__", [&fields](py::object self) {
    // Unpickling calls the type with the values by position and then puts the dict straight into
    // the new instance's __dict__, without __setattr__, so this works for frozen records too. The
    // dict is a copy, so later changes to the record do not reach it.
    return py::make_tuple(self.get_type(), field_values(self, fields),
                          py::dict(self.attr("__dict__")));
  });
  return {c, make};
}

// A default that stands for a new list per record (one default list would
// be shared by every record).
py::arg_v new_list(const char* name, const py::object& unset) {
  // The default really passed is `unset`; the text "[]" is only what the signature shows.
  return py::arg_v(name, unset, "[]");
}

// Tested by identity, so only a left-out argument gets the new list: an explicit None or an empty
// list is kept as the caller gave it.
py::object list_or(const py::object& given, const py::object& unset) {
  return given.is(unset) ? py::list() : given;
}

template <class T, std::size_t N>
py::object make_record(const T& r, const Field<T> (&fields)[N]) {
  py::tuple values(N);
  // Copies the reference and not the data: the Python record shares its arrays with the C++
  // struct.
  for (std::size_t i = 0; i < N; ++i) values[i] = r.*fields[i].member;
  // Goes through the class's Python __init__, so records from a run and those made by a caller are
  // built the same way. The lookup by C++ type throws where the class is not yet registered.
  return py::type::of<Record<T>>()(*values);
}

// The classes' docstrings (the documented API).
constexpr char kGridResultDoc[] = R"(Estimates at the nodes of a grid.

Attributes
----------
grid : Grid
estimate : numpy.ndarray of float32, shape (nrow, ncol)
    Row 0 is the report's row 1 (the top row); NaN where the program
    gives no estimate (too few neighbours, or a singular system).
variance : numpy.ndarray of float32, shape (nrow, ncol)
    The kriging variance, NaN where there is no estimate.
warnings : list of str
    The program's warning for each singular system, in point order.
)";

constexpr char kCrossValidationDoc[] = R"(Each datum estimated from the others.

Attributes
----------
estimate, error, jackknife, variance : numpy.ndarray of float32, shape (n,)
    Per datum, in the data's order: the estimate, VALUE - ESTIMATE, the
    squared error over the kriging variance (JNIFE) and the kriging
    variance; NaN where the datum is not estimated.
summary : dict of str to float or None
    The report's six statistics, from the same floats: ``mean_error``,
    ``mean_squared_error``, ``mean_variance``, ``error_variance``,
    ``jackknife_mean``, ``jackknife_variance`` (data not estimated count
    as zeros, as in the program). None only on a failure's ``result``.
warnings : list of str
    The program's warning for each singular system, in data order.
)";

constexpr char kDeckDoc[] = R"(A deck as the program reads it.

Attributes
----------
path : str
mode : int
    IOPT: 1 cross-validation, 2 grid estimation (any other: nothing
    more was read).
variogram : Variogram
    The record as read (ANGLE in degrees).
nclose, radius, drift, nmin
    The search as the reader leaves it (NCLOSE capped and raised).
grid : Grid or None
    The grid record (grid decks only), with the deck's origin.
origin : (float, float)
    The origin (x, y) the deck's coordinates are relative to, from the
    note on its first line ("origin X Y", as driftkrig-deck --origin
    writes it and driftkrig-export reads it); (0.0, 0.0) where the deck
    names none. ``grid.transform`` and the results' ``to_xarray`` place
    the grid by it; ``x``, ``y`` and the runs stay in the deck's own
    coordinates.
x, y, values : numpy.ndarray of float32
    The data.
xmax, ymax : float
    The data's largest x and y as the echo shows them.
)";

constexpr char kModelChoiceDoc[] =
    R"(What ``choose_model`` keeps: the model, the drift order and the
search, with the table of every candidate and the sentence that says why.)";

}  // namespace

void bind_results(py::module_& m) {
  // A bare object made here and kept by the __init__ functions below; no ordinary argument can be
  // this very object, so it marks a left-out list without taking None or any other value for that
  // purpose.
  const py::object unset = py::module_::import("builtins").attr("object")();
  Bound<GridResult> grid_result = bind_record(m, "GridResult", kGridResultDoc, kGridResultFields,
                                              false, Equality::ArraysByBytes);
  grid_result.cls.def(
      "__init__",
      [make = grid_result.make, unset](py::object self, py::object grid, py::object estimate,
                                       py::object variance, py::object warnings) {
        // set_fields pairs values and names by position alone: two swapped entries in this tuple
        // would be stored under each other's names without an error.
        set_fields(make, self, kGridResultFields,
                   py::make_tuple(grid, estimate, variance, list_or(warnings, unset)));
      },
      "grid"_a, "estimate"_a, "variance"_a, new_list("warnings", unset));

  Bound<CrossValidation> cross_validation =
      bind_record(m, "CrossValidation", kCrossValidationDoc, kCrossValidationFields, false,
                  Equality::ArraysByBytes);
  cross_validation.cls.def(
      "__init__",
      [make = cross_validation.make, unset](py::object self, py::object estimate, py::object error,
                                            py::object jackknife, py::object variance,
                                            py::object summary, py::object warnings) {
        set_fields(make, self, kCrossValidationFields,
                   py::make_tuple(estimate, error, jackknife, variance, summary,
                                  list_or(warnings, unset)));
      },
      "estimate"_a, "error"_a, "jackknife"_a, "variance"_a, "summary"_a = py::none(),
      new_list("warnings", unset));

  // Has no defaults: each of the fourteen fields must be given, a grid that does not exist as
  // None.
  Bound<Deck> deck = bind_record(m, "Deck", kDeckDoc, kDeckFields, false, Equality::ArraysByBytes);
  deck.cls.def(
      "__init__",
      [make = deck.make](py::object self, py::object path, py::object mode, py::object variogram,
                         py::object nclose, py::object radius, py::object drift, py::object nmin,
                         py::object grid, py::object origin, py::object x, py::object y,
                         py::object values, py::object xmax, py::object ymax) {
        set_fields(make, self, kDeckFields,
                   py::make_tuple(path, mode, variogram, nclose, radius, drift, nmin, grid, origin,
                                  x, y, values, xmax, ymax));
      },
      "path"_a, "mode"_a, "variogram"_a, "nclose"_a, "radius"_a, "drift"_a, "nmin"_a, "grid"_a,
      "origin"_a, "x"_a, "y"_a, "values"_a, "xmax"_a, "ymax"_a);

  // The only one of the four that is frozen and hashable. The two go together: a field reassigned
  // later would change the hash of a record already in a set.
  Bound<ModelChoice> model_choice = bind_record(m, "ModelChoice", kModelChoiceDoc,
                                                kModelChoiceFields, true, Equality::FieldTuple);
  model_choice.cls.def(
      "__init__",
      [make = model_choice.make](py::object self, py::object variogram, py::object drift,
                                 py::object nclose, py::object radius, py::object table,
                                 py::object why, py::object cross_validated, py::object step) {
        set_fields(
            make, self, kModelChoiceFields,
            py::make_tuple(variogram, drift, nclose, radius, table, why, cross_validated, step));
      },
      "variogram"_a, "drift"_a, "nclose"_a, "radius"_a, "table"_a, "why"_a, "cross_validated"_a,
      "step"_a);
}

py::object to_python(const GridResult& r) { return make_record(r, kGridResultFields); }
py::object to_python(const CrossValidation& r) { return make_record(r, kCrossValidationFields); }
py::object to_python(const Deck& r) { return make_record(r, kDeckFields); }
py::object to_python(const ModelChoice& r) { return make_record(r, kModelChoiceFields); }

}  // namespace dk::python
