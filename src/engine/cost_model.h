// Whether to cross a run of equal rows (or columns) step by step or in one
// closed-form jump: the one place that decides, with the kernel set's measured
// costs (kernels/tuning.h).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/memory_model.h"
#include "kernels/kernels.h"
#include "kernels/tuning.h"
#include "series/periodic_walk.h"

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
// A group's cost per column at a width: the near figure up to near_width, then
// the near and far figures followed by log2 of the width, kept above half the
// near one.
inline double group_ns_per_column(const kernel_costs& c, bool turned, double width) {
  const double near = turned ? c.turned_group_ns_per_column : c.group_ns_per_column;
  const double far = turned ? c.far_turned_group_ns_per_column : c.far_group_ns_per_column;
  if (width <= near_width) return near;
  const double x = std::log2(width / near_width) / std::log2(far_width / near_width);
  return std::max(near + (far - near) * x, near / 2);
}

inline double jump_crossover(const kernel_costs& c, bool alone, bool turned, double width) {
  if (turned) {
    return c.column_step_points_per_ns *
           (alone ? c.turned_alone_ns_per_column : group_ns_per_column(c, true, width));
  }
  return c.step_points_per_ns *
         (alone ? c.alone_ns_per_column : group_ns_per_column(c, false, width));
}

// A run of `width` points; `turned`: the runs of the turned box, whose rows step
// at the column rate.
inline bool jump_pays(std::int64_t transitions, std::int64_t width, bool alone,
                      const kernel_set& kernels, jump_rule rule, bool turned) {
  if (transitions <= 0 || rule == jump_rule::never) return false;
  if (rule == jump_rule::always) return true;
  return static_cast<double>(transitions) >
         jump_crossover(kernels.tuning.costs, alone, turned, static_cast<double>(width));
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

#include "model/runs.h"

namespace pathcount {

// Divide and conquer (divide_conquer/divide_conquer.h) costs about the set's
// dc_ns_per_unit (kernels/tuning.h) times L log2(L)^3, L the box's height plus
// width, whatever its corners.
inline double divide_conquer_ns(std::int64_t width, std::int64_t height, const kernel_set& k) {
  const double l = static_cast<double>(width + height);
  const double lg = std::log2(l);
  return k.tuning.dc_ns_per_unit * l * lg * lg * lg;
}

// The odd periodic form (series/periodic_walk.h) of a box `width` columns wide
// with period R costs about the set's odd_periodic_ns_per_unit times L log2(L)
// (1 + 0.12 log2 R), L its transforms' length (engine/memory_model.h); period 1,
// which skips the products by (1 + u)^((R - 1) / 2), its measured share of that.
inline double odd_periodic_units(std::int64_t width, std::int64_t period) {
  const double l = odd_periodic_length(width);
  const double by_period = period == 1 ? tuning::odd_periodic_slope_one_share
                                       : 1 + 0.12 * std::log2(static_cast<double>(period));
  return l * std::log2(l) * by_period;
}

// Periodic stretches glued at runs of other lengths (series/glued_walk.h) cost
// about the set's transform_unit times L log2(L) (L the power of two past
// 2 (W + 2), engine/memory_model.h) for each of glued_base_products products,
// glued_periodic_products a doubling of the period (Newton's steps and the
// powers of E(F)); each changed run adds glued_defect_products of the same
// unit at its own column (its product is as long as the columns below it),
// and a start row of w points glued_start_products of L' log2(L') a doubling
// of L', L' that of w (its power projection); a stretch of repeating runs, as
// glued_stretch_units says.
inline double glued_defect_units(std::int64_t column) {
  const double l = glued_periodic_length(column);
  return tuning::glued_defect_products * l * std::log2(l);
}
// A stretch of n repeating blocks of period L, the highest at `column`: 2 L
// products as long as the columns below it (its L factors Q and the kappas'
// parts past it) and the online product, L products a halving of n past the
// quadratic leaf (repeating_blocks.h), glued_stretch_products each.
inline double glued_stretch_units(std::int64_t column, std::int64_t n, std::int64_t period) {
  const double l = glued_periodic_length(column), ln = glued_periodic_length(n);
  const double leaf = std::max(128.0, 32.0 * static_cast<double>(period));
  const double halvings = std::max(0.0, std::ceil(std::log2(static_cast<double>(n) / leaf)));
  const double p = static_cast<double>(period);
  return tuning::glued_stretch_products *
         (2 * p * l * std::log2(l) + p * halvings * ln * std::log2(ln));
}
inline double glued_periodic_units(const periodic_box& b) {
  const double l = glued_periodic_length(b.width + 1);
  double units = l * std::log2(l) *
                 (tuning::glued_base_products +
                  tuning::glued_periodic_products * std::log2(static_cast<double>(b.period)));
  for (const block_defect& d : b.defects) units += glued_defect_units(d.block);
  for (const block_stretch& s : b.stretches)
    units += glued_stretch_units(s.first + s.blocks - 1, s.blocks,
                                 static_cast<std::int64_t>(s.pattern.size()));
  if (b.start_width > 1) {
    const double w = glued_periodic_length(b.start_width);
    units += tuning::glued_start_products * w * std::log2(w) * std::log2(w);
  }
  return units;
}

// A wide box turned in closed form (series/wide_walk.h): wide_base_products and
// wide_products a doubling of 2N of the transform unit times L log2(L), L the
// power of two past its rows (engine/memory_model.h); where corners move, the
// glued count's wide_glued_share of that and wide_stretch_share a stretch
// more.
inline double wide_periodic_units(std::int64_t blocks, std::int64_t columns,
                                  std::size_t moves = 0) {
  const double l = odd_periodic_length(blocks + 2);
  const double one = l * std::log2(l) *
                     (tuning::wide_base_products +
                      tuning::wide_products * std::log2(2.0 * static_cast<double>(columns)));
  if (moves == 0) return one;
  return one * (tuning::wide_glued_share + tuning::wide_stretch_share * static_cast<double>(moves));
}

// The odd chain (series/odd_glued_walk.h), beyond the odd form it starts
// with: odd_glued_defect_products of the form's L log2(L) for each changed
// run, and for a stretch of period L about 1.5 L of them and the online
// product's, whose products are as long as its levels (a power of t each, half
// its runs) where the box's are as long as its precision (half its width).
inline double odd_glued_units(const periodic_box& b) {
  const double width = static_cast<double>(b.width + 1);
  double products = static_cast<double>(b.defects.size());
  for (const block_stretch& s : b.stretches) {
    const auto period = static_cast<double>(s.pattern.size());
    const double levels = static_cast<double>(s.blocks) / 2;
    products +=
        1.5 * period + period * std::max(0.0, std::log2(levels / 96)) * levels / (width / 2);
  }
  const double l = odd_periodic_length(b.width + 1);
  return tuning::odd_glued_defect_products * products * l * std::log2(l);
}

// Cheap first: the box's area bounds the stepped cost from above, so a box whose
// area is cheap to step never takes divide and conquer.
inline bool divide_conquer_ruled_out(std::int64_t width, std::int64_t height, const kernel_set& k) {
  const double dc = divide_conquer_ns(width, height, k);
  return static_cast<double>(width) * static_cast<double>(height) /
             k.tuning.costs.step_points_per_ns <
         dc / 2;
}

// The runs' part of the choice, added up a run at a time (so that the runs need
// not be kept), in both orientations: the rows as they are, and the turned box,
// whose runs are the columns (each run of rows opens the columns between the
// last run's width and its own, which rise from its first row to the top row).
// For each, the cost of stepping every run, and of the whole box with every run
// crossed the cheaper way (a run that pays a jump costs its width times the
// group cost per column, as in jump_pays); and whether any run of rows pays a
// jump, in a group or alone.
struct run_costs {
  explicit run_costs(std::int64_t top_row = 0) : top(top_row) {}

  std::int64_t top;               // the box's top row (e2), for the turned runs' widths
  double stepped_ns[2] = {0, 0};  // [turned]
  double whole_ns[2] = {0, 0};
  bool some_jump_pays = false;
  std::int64_t runs = 0, last_width = 0;
  std::int64_t jumped[2] = {0, 0};  // [turned]: runs cheaper jumped than stepped

  // The share of the runs jumped, for the memory they keep (engine/memory_model.h).
  double jumped_share(bool turned) const {
    return runs == 0 ? 0 : static_cast<double>(jumped[turned]) / static_cast<double>(runs);
  }

  void add(const row_run& r, const kernel_set& k) {
    const kernel_costs& c = k.tuning.costs;
    for (const bool turned : {false, true}) {
      const double rate = turned ? c.column_step_points_per_ns : c.step_points_per_ns;
      std::int64_t t = turned ? r.width - last_width : r.rows();
      const double w = static_cast<double>(turned ? top - r.first + 1 : r.width);
      if (runs == 0) --t;  // the first run starts at the start row (or column)
      const double stepped = static_cast<double>(t) * w / rate;
      stepped_ns[turned] += stepped;
      const double jumped_ns = w * group_ns_per_column(c, turned, w);
      whole_ns[turned] += std::min(stepped, jumped_ns);
      if (jumped_ns < stepped) ++jumped[turned];
      if (!turned) {
        some_jump_pays = some_jump_pays ||
                         jump_pays(t, r.width, false, k, jump_rule::by_cost, false) ||
                         jump_pays(t, r.width, true, k, jump_rule::by_cost, false);
      }
    }
    last_width = r.width;
    ++runs;
  }
};

}  // namespace pathcount
