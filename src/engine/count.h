// The engine: the number of admissible paths of a problem, modulo 2^32.
#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>

#include "kernels/kernels.h"
#include "model/problem.h"

namespace pathcount {

// When to count a periodic staircase in closed form: where it is estimated
// cheaper, wherever the staircase allows (for tests), or never.
enum class periodic_rule { by_cost, always, never };

// Which ways the engine may take. Every combination gives the same count; the
// tests run all of them, and a build with PATHCOUNT_PLAIN turns every fast path off.
struct engine_options {
  const kernel_set* kernels = &scalar_kernels;  // the loops for steps and products; not null
  bool closed_forms = true;                     // jump across runs of equal rows or columns
  bool columns = true;                          // count by columns when the box is wider than tall
  bool divide_conquer = true;                   // cut boxes by divide and conquer where it pays
  // The closed form of a staircase that opens a column every R rows, R even.
  periodic_rule periodic = periodic_rule::by_cost;
  // How much memory the count may take, in bytes; unset, what the system says
  // (control/memory.h), asked only of counts estimated to need
  // tuning::memory_check_from or more. Tests set it.
  std::optional<double> memory_can_be_had = std::nullopt;
};

// The best kernel set of this CPU and every fast path on, unless the build says otherwise.
engine_options default_options();

// Throws memory_refused (control/memory.h) before it allocates when the
// chooser's estimate of every way to count the box is more than can be had, and
// std::bad_alloc when an allocation fails all the same.
std::uint32_t count_paths(const problem& p, const engine_options& opt = default_options());

// The same, leaving by count_stopped (control/stop.h) soon after `stop` is
// requested.
std::uint32_t count_paths(const problem& p, const engine_options& opt, const std::stop_token& stop);

}  // namespace pathcount
