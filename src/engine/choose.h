// The one place that decides how a box is counted: the strategy and what it is
// estimated to cost with a kernel set's measured figures (kernels/tuning.h). The
// engine runs what this returns; tests, benchmarks and the library's estimate
// read the same answer.
#pragma once

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/count.h"
#include "model/runs.h"
#include "model/staircase.h"
#include "series/periodic_walk.h"

namespace pathcount {

enum class strategy {
  no_path,         // the start or the target lies outside the region: the count is 0
  free_box,        // the boundary cuts nothing between them: one closed form
  divide_conquer,  // a box cut at many corners for its size (divide_conquer/divide_conquer.h)
  turned_groups,   // wider than tall: columns as rows, runs grouped (engine/column_groups.h)
  row_jumps,       // rows, runs worth a jump crossed in groups (engine/row_jumps.h)
  row_sweep,       // rows stepped one by one (engine/row_sweep.h)
  periodic,        // one column every R rows: a closed form (series/periodic_walk.h)
};

// The strategy's name as the benchmarks and tests print it.
const char* strategy_name(strategy s);

struct plan {
  strategy how;
  // Estimated time of the count with the options' kernel set, in ns: the cost
  // model's figure for the work in proportion to the box (what does not grow with
  // the box, such as reading the input, is left out, so the first two
  // strategies estimate 0).
  double ns = 0;
  // Estimated peak memory of the count beyond the process's own, in bytes
  // (engine/memory_model.h), and whether it is within what can be had.
  double bytes = 0;
  bool fits = true;
  // What could be had when choose_within_memory asked (infinity: not asked, or
  // no limit known).
  double can_be_had = std::numeric_limits<double>::infinity();
  // For periodic: the box's shape in the closed form's terms.
  periodic_box periodic{};
};

// Preconditions: `opt.kernels` is not null. Costs at most one pass over the
// box's runs of rows, and stops early once divide and conquer is sure to pay (and
// fits) and the staircase is known not to be periodic. The runs are kept only for
// the turned count, which works a run at a time: when `turned_runs` is given and
// the box is counted turned, it receives them (all of them when the plan is
// turned_groups), so that the count does not find them again.
//
// `can_be_had` is the memory the count may take, in bytes. The fastest strategy
// is taken when its estimate fits; otherwise the fastest that fits, if it is
// estimated at most tuning::memory_fallback_slowdown times slower; otherwise the
// fastest again, with `fits` false and its estimate for the line that refuses it.
plan choose(const staircase& box, const engine_options& opt,
            std::vector<row_run>* turned_runs = nullptr,
            double can_be_had = std::numeric_limits<double>::infinity());

// choose() within what can be had: opt.memory_can_be_had if set, else what the
// system says (control/memory.h): the process's limits from an estimate of
// tuning::limits_check_from, the machine and its control groups too from
// tuning::memory_check_from. The engine counts by this plan, and
// refuses the count when `fits` is false; the library's estimate reports it.
plan choose_within_memory(const staircase& box, const engine_options& opt,
                          std::vector<row_run>* turned_runs = nullptr);

}  // namespace pathcount
