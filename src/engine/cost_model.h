// Whether to cross a run of equal rows (or columns) step by step or in one
// closed-form jump: the one place that decides, with the kernel set's measured
// costs (kernels/tuning.h).
#pragma once

#include <cstdint>

#include "kernels/kernels.h"
#include "kernels/tuning.h"

namespace pathcount {

enum class jump_rule {
  by_cost,  // jump when the closed form costs less than stepping
  always,   // jump across every run that has a transition: for tests
  never,    // step every run: the engine with its closed forms off
};

// A run of t transitions into rows (or turned rows) of width w costs t * w points
// to step; crossing it inside a group of runs costs w times the group's cost per
// column (a row of binomials, 32 multiply-adds and a few dot products per
// column, and a share of the group's one long product); alone, one product of
// length w (the last run wants one coefficient of it: count it as in a group).
// So a run is jumped when t > rate * cost per column: the crossover, in
// transitions, that the set's figures imply.
inline double jump_crossover(const kernel_costs& c, bool alone, bool turned) {
  if (turned) {
    return c.column_step_points_per_ns *
           (alone ? c.turned_alone_ns_per_column : c.turned_group_ns_per_column);
  }
  return c.step_points_per_ns * (alone ? c.alone_ns_per_column : c.group_ns_per_column);
}

// `turned`: the runs of the turned box, whose rows step at the column rate.
inline bool jump_pays(std::int64_t transitions, bool alone, const kernel_set& kernels,
                      jump_rule rule, bool turned = false) {
  if (transitions <= 0 || rule == jump_rule::never) return false;
  if (rule == jump_rule::always) return true;
  return static_cast<double>(transitions) > jump_crossover(kernels.tuning.costs, alone, turned);
}

// How runs are gathered into groups: at most `max_runs` runs, whose widths
// spread by at most `max_band`. max_runs = 1 jumps each run on its own.
struct grouping {
  jump_rule rule = jump_rule::by_cost;
  std::int64_t max_runs = tuning::group_max_runs;
  std::int64_t max_band = tuning::group_max_band;
};

inline constexpr grouping turned_grouping{jump_rule::by_cost, tuning::turned_group_max_runs,
                                          tuning::turned_group_max_band};

}  // namespace pathcount
