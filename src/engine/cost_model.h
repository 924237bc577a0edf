// Whether to cross a run of equal rows (or columns) step by step or in one
// closed-form jump: the one place that decides, with the measured constants.
#pragma once

#include <algorithm>
#include <cmath>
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

#include <vector>

#include "model/runs.h"

namespace pathcount {

// Divide and conquer (engine/divide_conquer.h) costs about dc_points_per_unit
// L log2(L)^3 row-step points of the kernel set, L the box's height plus width,
// whatever its corners; the whole box costs its stepped points, less what its
// grouped runs save (a run that pays a jump costs its width times the group
// cost per column, as in jump_pays). Divide and conquer is taken when it is
// estimated cheaper. The figures are divide-and-conquer time times the sweep's
// own rate over L log2(L)^3, measured against the sweep in the same run
// (`bench/dc_bench curve SET`: `1 1 0 0 n n`, `10 7 0 0 n n`, `1 2 0 0 n 2n`, one
// pinned AMD EPYC Zen 3 core): AVX2 1.5 - 1.8 points per unit for n = 1.8 10^4 ..
// 3 10^5 (0.23 - 0.32 ns per unit against a sweep of 5.6 - 6.9 points/ns; 2.0 -
// 2.5 in a noisier run), the curve crossing at n = 1.8 - 3.2 10^4 for 1/1 and 1/2
// and 3.2 - 5.6 10^4 for 10/7 (whose full top rows are one jump), where the
// model crosses too; the scalar loops 0.8 - 1.1 points per unit (0.8 - 1.0 ns
// against 1.06 - 1.1 points/ns), crossing near n = 10^4. AVX-512 could not be
// measured on this machine: its figure assumes the divide and conquer no
// faster than with AVX2 (0.3 ns per unit at 10^6) against that set's sweep of
// about 42 points/ns (12 s for `1 1 0 0 10^6 10^6` on a Zen 4), so it keeps the
// AVX-512 sweep at least as long as it should.
inline constexpr double dc_points_per_unit_scalar = 0.9;
inline constexpr double dc_points_per_unit_avx2 = 1.7;
inline constexpr double dc_points_per_unit_avx512 = 12.5;

inline double divide_conquer_ns(std::int64_t width, std::int64_t height, const kernel_set* k) {
  const double l = static_cast<double>(width + height);
  const double lg = std::log2(l);
  const double points = k == nullptr           ? dc_points_per_unit_scalar
                        : k == &avx512_kernels ? dc_points_per_unit_avx512
                                               : dc_points_per_unit_avx2;
  const kernel_costs& c = k ? k->costs : scalar_costs;
  return points * l * lg * lg * lg / c.step_points_per_ns;
}

inline double whole_box_ns(const std::vector<row_run>& runs, bool turned, const kernel_set* k) {
  const kernel_costs& c = k ? k->costs : scalar_costs;
  const double rate = turned ? c.column_step_points_per_ns : c.step_points_per_ns;
  double ns = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const double t = static_cast<double>(i == 0 ? runs[i].rows() - 1 : runs[i].rows());
    const double w = static_cast<double>(runs[i].width);
    ns += std::min(t * w / rate, w * c.group_ns_per_column);
  }
  return ns;
}

inline bool divide_conquer_pays(const std::vector<row_run>& runs, std::int64_t width,
                                std::int64_t height, const kernel_set* k) {
  // Cheap first: the box's area bounds the whole-box cost from above.
  const kernel_costs& c = k ? k->costs : scalar_costs;
  const double dc = divide_conquer_ns(width, height, k);
  if (static_cast<double>(width) * static_cast<double>(height) / c.step_points_per_ns < dc / 2)
    return false;
  return whole_box_ns(runs, width > height, k) > dc;
}

}  // namespace pathcount
