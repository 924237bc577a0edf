// The Python module's extension, pathcount._pathcount (the package pathcount/
// re-exports it): count(m, n, s1, s2, e1, e2) and __version__. Arguments are
// taken as Python integers the way operator.index takes them; the count runs
// with the GIL released.
#include <Python.h>
#include <pathcount/pathcount.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <limits>
#include <string>

namespace py = pybind11;

namespace {

// An argument as the caller passed it, checked by to_int32 below (with the
// argument's name in the message), shown as `int` in the signature.
struct integer {
  py::handle value;
};

}  // namespace

namespace pybind11::detail {

// Takes any object: to_int32 does the checking, so that a wrong type gets a
// TypeError that names the argument rather than pybind11's overload message.
template <>
struct type_caster<integer> {
  PYBIND11_TYPE_CASTER(integer, const_name("int"));
  bool load(handle source, bool) {
    value.value = source;
    return true;
  }
};

}  // namespace pybind11::detail

namespace {

// After the signature pybind11 writes as the first line,
// "count(m: int, n: int, s1: int, s2: int, e1: int, e2: int) -> int".
constexpr const char* count_doc =
    R"(The number of monotone lattice paths from the start (s1, s2) to the target
(e1, e2), modulo 2**32: the number the pathcount program prints for the input
"m n s1 s2 e1 e2".

The paths take unit steps (x, y) -> (x + 1, y), (x, y) -> (x, y + 1), and
(x, y) -> (x + 1, y + 1) only from rows whose y is odd (negative rows too),
and never leave the region float(x) <= float(m) / float(n) * float(y) (each
operation in IEEE 754 binary32, rounding to nearest, ties to even) nor the
box x <= e1, y <= e2. A NaN bound (0 / 0, or 0 times an infinite quotient)
admits every point of its row. A start or a target outside the region gives
0; a start beyond the target (s1 > e1 or s2 > e2) gives 0; the start equal to
the target gives 1.

Returns the count modulo 2**32 read as a signed 32-bit value (two's
complement), from -2**31 to 2**31 - 1: a count past 2**31 - 1 wraps around,
as the program's output does.
count(1, 1, 0, 0, 17, 17) == -980045121.

Each argument is an integer from -2**31 to 2**31 - 1: an int, or anything
with __index__ (bool counts as the int it is, 0 or 1).

Raises:
  TypeError: an argument is not an integer (a float or a str, say), or the
    call does not pass the six arguments.
  OverflowError: an argument is outside the signed 32-bit range.
  MemoryError: the memory the count needs cannot be had.

The GIL is released while counting, so counts on several threads run at once.
The time grows with the admissible points of the part of the box the boundary
cuts, the memory with the shorter side of the box (see `man pathcount`).)";

// One argument as a signed 32-bit value, or the Python exception set and thrown.
std::int32_t to_int32(py::handle value, const char* name) {
  PyObject* index = PyNumber_Index(value.ptr());
  if (index == nullptr) {
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError, "count() argument '%s' must be an integer, not '%.200s'", name,
                 Py_TYPE(value.ptr())->tp_name);
    throw py::error_already_set();
  }
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(index, &overflow);
  Py_DECREF(index);
  if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (overflow != 0 || v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    PyErr_Format(PyExc_OverflowError,
                 "count() argument '%s' is outside the signed 32-bit range "
                 "-2147483648 to 2147483647",
                 name);
    throw py::error_already_set();
  }
  return static_cast<std::int32_t>(v);
}

std::int32_t count(integer m, integer n, integer s1, integer s2, integer e1, integer e2) {
  const std::int32_t a = to_int32(m.value, "m"), b = to_int32(n.value, "n"),
                     c = to_int32(s1.value, "s1"), d = to_int32(s2.value, "s2"),
                     e = to_int32(e1.value, "e1"), f = to_int32(e2.value, "e2");
  bool no_memory = false;
  std::int32_t result = 0;
  {
    const py::gil_scoped_release unlocked;
    try {
      result = pathcount::count(a, b, c, d, e, f);
    } catch (const pathcount::out_of_memory&) {
      no_memory = true;
    }
  }
  if (no_memory) {
    PyErr_SetString(PyExc_MemoryError, "not enough memory for this count");
    throw py::error_already_set();
  }
  return result;
}

}  // namespace

PYBIND11_MODULE(_pathcount, mod) {
  mod.doc() =
      "Counts of monotone lattice paths under a binary32 boundary, modulo 2**32: "
      "pathcount.count(m, n, s1, s2, e1, e2), the number the pathcount program prints.";
  mod.def("count", &count, count_doc, py::arg("m"), py::arg("n"), py::arg("s1"), py::arg("s2"),
          py::arg("e1"), py::arg("e2"));
  mod.attr("__version__") = pathcount::version();
}
