// The Python module's extension, pathcount._pathcount (the package pathcount/
// re-exports it): count(m, n, s1, s2, e1, e2), estimate(...) and __version__.
// Arguments are taken as Python integers the way operator.index takes them; the
// count runs with the GIL released, a long one on a thread of its own so that
// Ctrl-C can stop it.
#include <Python.h>
#include <pathcount/pathcount.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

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
  MemoryError: the memory the count needs cannot be had; a count refused
    before it starts says how much it needs and how much can be had.

The GIL is released while counting, so counts on several threads run at once.
Ctrl-C stops a long count on the main thread: it raises KeyboardInterrupt
within a fraction of a second.
The time grows with the admissible points of the part of the box the boundary
cuts, the memory with the shorter side of the box (see `man pathcount`).)";

constexpr const char* estimate_doc =
    R"(What count would do with the same arguments: a tuple (strategy, seconds,
memory, fits), the way the count takes ("no path", "free box", "divide and
conquer", "turned groups", "row jumps", "row sweep" or "periodic closed form"),
its estimated time on this CPU and peak memory in bytes, and whether that
memory can be had (when not, count raises MemoryError), from the figures the
library was tuned with. An
estimate: within a few times of the time measured on the machines it was
tuned on, leaving out the fixed cost of a call. It costs one pass over the
boundary's corners at most. Raises TypeError and OverflowError as count does.)";

// One argument as a signed 32-bit value, or the Python exception set and thrown.
std::int32_t to_int32(py::handle value, const char* name, const char* function) {
  PyObject* index = PyNumber_Index(value.ptr());
  if (index == nullptr) {
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError, "%s() argument '%s' must be an integer, not '%.200s'", function,
                 name, Py_TYPE(value.ptr())->tp_name);
    throw py::error_already_set();
  }
  int overflow = 0;
  const long long v = PyLong_AsLongLongAndOverflow(index, &overflow);
  Py_DECREF(index);
  if (v == -1 && PyErr_Occurred()) throw py::error_already_set();
  if (overflow != 0 || v < std::numeric_limits<std::int32_t>::min() ||
      v > std::numeric_limits<std::int32_t>::max()) {
    PyErr_Format(PyExc_OverflowError,
                 "%s() argument '%s' is outside the signed 32-bit range "
                 "-2147483648 to 2147483647",
                 function, name);
    throw py::error_already_set();
  }
  return static_cast<std::int32_t>(v);
}

struct six {
  std::int32_t m, n, s1, s2, e1, e2;
};

six checked(const char* function, integer m, integer n, integer s1, integer s2, integer e1,
            integer e2) {
  return {to_int32(m.value, "m", function),   to_int32(n.value, "n", function),
          to_int32(s1.value, "s1", function), to_int32(s2.value, "s2", function),
          to_int32(e1.value, "e1", function), to_int32(e2.value, "e2", function)};
}

// How a count on the counting thread ended.
struct outcome {
  std::mutex lock;
  std::condition_variable ended;
  bool done = false;
  std::int32_t value = 0;
  std::exception_ptr error;
};

void run_count(const six& v, std::stop_token stop, outcome& o) {
  std::int32_t value = 0;
  std::exception_ptr error;
  try {
    value = pathcount::count(v.m, v.n, v.s1, v.s2, v.e1, v.e2, std::move(stop));
  } catch (...) {
    error = std::current_exception();
  }
  const std::lock_guard<std::mutex> hold(o.lock);
  o.value = value;
  o.error = error;
  o.done = true;
  o.ended.notify_all();
}

// A box of at most this many points counts within milliseconds whichever way
// it is counted: it runs on the calling thread. Larger ones run on a thread of
// their own, so that the calling thread can see signals while it waits (a
// thread costs tens of microseconds; deciding by the box, not by the chooser's
// estimate, spares a second pass over the boundary's corners).
constexpr double watched_points = 1 << 20;

bool small_box(const six& v) {
  const double w = static_cast<double>(std::int64_t{v.e1} - v.s1 + 1);
  const double h = static_cast<double>(std::int64_t{v.e2} - v.s2 + 1);
  return w <= 0 || h <= 0 || w * h <= watched_points;
}

std::int32_t count(integer m, integer n, integer s1, integer s2, integer e1, integer e2) {
  const six v = checked("count", m, n, s1, s2, e1, e2);
  outcome o;
  bool interrupted = false;
  if (small_box(v)) {
    const py::gil_scoped_release unlocked;
    run_count(v, {}, o);
  } else {
    // The count on its own thread; this one waits with the GIL released, a
    // slice at a time, and runs the signal handlers between slices. One that
    // raises (Ctrl-C's KeyboardInterrupt) stops the count, which ends within
    // milliseconds, and the exception is the call's. Signals are seen only on
    // the main thread, so counts on other threads just wait.
    std::stop_source stop;
    std::thread counting(run_count, v, stop.get_token(), std::ref(o));
    while (true) {
      {
        const py::gil_scoped_release unlocked;
        std::unique_lock<std::mutex> hold(o.lock);
        if (o.ended.wait_for(hold, std::chrono::milliseconds(50), [&] { return o.done; })) break;
      }
      if (PyErr_CheckSignals() != 0) {
        interrupted = true;
        stop.request_stop();
        break;
      }
    }
    {
      const py::gil_scoped_release unlocked;
      counting.join();
    }
  }
  if (interrupted) throw py::error_already_set();
  if (o.error) {
    try {
      std::rethrow_exception(o.error);
    } catch (const pathcount::out_of_memory& e) {
      PyErr_SetString(PyExc_MemoryError, e.what());
      throw py::error_already_set();
    }
  }
  return o.value;
}

py::tuple estimate(integer m, integer n, integer s1, integer s2, integer e1, integer e2) {
  const six v = checked("estimate", m, n, s1, s2, e1, e2);
  pathcount::count_estimate e{};
  {
    const py::gil_scoped_release unlocked;
    e = pathcount::estimate(v.m, v.n, v.s1, v.s2, v.e1, v.e2);
  }
  return py::make_tuple(e.strategy, e.seconds, e.bytes, e.fits);
}

}  // namespace

PYBIND11_MODULE(_pathcount, mod) {
  mod.doc() =
      "Counts of monotone lattice paths under a binary32 boundary, modulo 2**32: "
      "pathcount.count(m, n, s1, s2, e1, e2), the number the pathcount program prints.";
  mod.def("count", &count, count_doc, py::arg("m"), py::arg("n"), py::arg("s1"), py::arg("s2"),
          py::arg("e1"), py::arg("e2"));
  mod.def("estimate", &estimate, estimate_doc, py::arg("m"), py::arg("n"), py::arg("s1"),
          py::arg("s2"), py::arg("e1"), py::arg("e2"));
  mod.attr("__version__") = pathcount::version();
}
