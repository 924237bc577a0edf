// Whether to cross a run of equal rows (or columns) step by step or in one
// closed-form jump: the one place that decides, with the measured constants.
#pragma once

#include <cstdint>

#include "kernels/kernels.h"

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
// Jump when that is cheaper, with the kernel set's measured costs.
// Groups: at most group_max_runs runs whose widths spread by at most
// group_max_band, so that the band's dot products stay a small part.
inline constexpr std::int64_t group_max_runs = 32;
inline constexpr std::int64_t group_max_band = 64;
// The turned box (engine/column_groups.h) pays two products a group, so it gains
// from groups twice as large: on "600 1 0 0 17999999 30000" 64 runs within 128
// took 4.8 - 5.3 s against 5.8 - 6.0 s for 32 within 64, two runs each, one
// pinned core (rows were alike either way).
inline constexpr std::int64_t turned_group_max_runs = 64;
inline constexpr std::int64_t turned_group_max_band = 128;

// `turned`: the runs of the turned box, whose rows step at the column rate.
inline bool jump_pays(std::int64_t transitions, bool alone, const kernel_set* kernels,
                      jump_rule rule, bool turned = false) {
  if (transitions <= 0 || rule == jump_rule::never) return false;
  if (rule == jump_rule::always) return true;
  const kernel_costs& c = kernels ? kernels->costs : scalar_costs;
  const double per_column = alone ? c.alone_ns_per_column : c.group_ns_per_column;
  const double rate = turned ? c.column_step_points_per_ns : c.step_points_per_ns;
  return static_cast<double>(transitions) > rate * per_column;
}

// How runs are gathered into groups: at most `max_runs` runs, whose widths
// spread by at most `max_band`. max_runs = 1 jumps each run on its own.
struct grouping {
  jump_rule rule = jump_rule::by_cost;
  std::int64_t max_runs = group_max_runs;
  std::int64_t max_band = group_max_band;
};

inline constexpr grouping turned_grouping{jump_rule::by_cost, turned_group_max_runs,
                                          turned_group_max_band};

}  // namespace pathcount
