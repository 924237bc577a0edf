// Whether to cross a run of equal rows (or columns) step by step or in one
// closed-form jump: the one place that decides, with the measured constants.
#pragma once

#include <cstdint>

#include "kernels/kernels.h"

namespace pathcount {

enum class jump_rule {
  by_cost,  // jump when the closed form costs less than stepping
  always,   // jump across every run of two or more rows (or columns): for tests
};

// Stepping a run costs about (length * side) points; the closed form costs
// about side * side / 2 multiply-adds plus 32 rows of binomials, so jumping pays
// once length > speedup * (side / 2 + jump_overhead), where speedup is how much
// faster than the scalar loop a step runs. Measured with bench/boxes_bench and
// scripts/bench-boxes (commit "Row jumps: break-even with vector kernels at about
// twice the width"): with the AVX2 row kernels the break-even is near length =
// 2 * side, i.e. a speedup of 4; the column step was left at 1.
inline constexpr std::int64_t jump_overhead = 100;
inline constexpr std::int64_t vector_row_speedup = 4;
inline constexpr std::int64_t column_jump_factor = 24;

// The last run needs only one coefficient of the closed form (binomials alone),
// which pays past this many rows or columns.
inline constexpr std::int64_t last_run_jump = 64;

// Rows: a run of t transitions into rows of width w costs t * w points to step.
// In a group, crossing it costs a row of binomials and a few dot products per
// column; alone, one product of length w. Jump when that is cheaper (measured
// with bench/boxes_bench: see the README's speed tables).
inline constexpr std::int64_t group_max_runs = 32;
inline constexpr std::int64_t group_max_band = 64;
inline constexpr std::int64_t group_min_transitions = 32;
inline constexpr std::int64_t alone_min_transitions = 512;

inline bool jump_pays_rows(std::int64_t transitions, std::int64_t width, bool alone,
                           const kernel_set* kernels, jump_rule rule) {
  if (transitions <= 0) return false;
  if (rule == jump_rule::always) return true;
  (void)width;
  const std::int64_t speedup = kernels ? vector_row_speedup : 1;
  return transitions * speedup > (alone ? alone_min_transitions : group_min_transitions) * 4;
}

// How runs are gathered into groups: at most `max_runs` runs, whose widths
// spread by at most `max_band`. max_runs = 1 jumps each run on its own.
struct grouping {
  jump_rule rule = jump_rule::by_cost;
  std::int64_t max_runs = group_max_runs;
  std::int64_t max_band = group_max_band;
};

enum class run_kind { rows, columns };

// Whether to jump across `length` more rows (columns) of `side` points each;
// `last` when the run ends at the target.
inline bool jump_pays(run_kind kind, std::int64_t length, std::int64_t side, bool last,
                      const kernel_set* kernels, jump_rule rule) {
  if (length <= 0) return false;
  if (rule == jump_rule::always) return true;
  if (last) return length > last_run_jump;
  if (kind == run_kind::columns) {
    // Two products of `side` terms against length * side points of column steps.
    int log = 1;
    while ((std::int64_t{1} << log) < side) ++log;
    return length * (kernels ? 1 : 2) > column_jump_factor * log + jump_overhead;
  }
  const std::int64_t speedup = kernels ? vector_row_speedup : 1;
  return length > speedup * (side / 2 + jump_overhead);
}

}  // namespace pathcount
