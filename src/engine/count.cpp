// Chooses how to count. Answers that need no counting come first and cost
// nothing in proportion to the box; the runs of the staircase are found once and
// handed to the strategy.
#include "engine/count.h"

#include "engine/column_groups.h"
#include "engine/cost_model.h"
#include "engine/divide_conquer.h"
#include "engine/row_jumps.h"
#include "engine/row_sweep.h"
#include "model/parity.h"
#include "model/runs.h"
#include "model/staircase.h"
#include "series/free_paths.h"

namespace pathcount {

engine_options default_options() {
#ifdef PATHCOUNT_PLAIN
  return {&scalar_kernels, false, false, false};
#else
  return {&best_kernel_set(), true, true, true};
#endif
}

std::uint32_t count_paths(const problem& p, const engine_options& opt) {
  const staircase box = staircase::of(p);
  if (!box.start_admissible() || !box.target_admissible()) return 0;
  // A box the boundary does not cut at all is one closed form.
  if (opt.closed_forms && box.width(box.s2) == box.full_width()) {
    return free_paths(box.full_width() - 1, box.height() - 1, is_odd(box.s2));
  }
  // The runs are added up once, none kept; only the strategies that work a run
  // at a time (grouped jumps, the turned box) collect them. Divide and
  // conquer's estimate is reached early on a box cut all the way up, so the
  // pass stops there.
  const std::int64_t width = box.full_width(), height = box.height();
  const bool dc_candidate =
      opt.divide_conquer && !divide_conquer_ruled_out(width, height, *opt.kernels);
  const double dc_ns = dc_candidate ? divide_conquer_ns(width, height, *opt.kernels) : 0;
  const bool turned = opt.columns && width > height;
  const bool jumps_possible = opt.closed_forms && !turned;
  run_costs costs(box.e2);
  if (dc_candidate || jumps_possible) {
    for_each_row_run(box, [&](const row_run& r) {
      costs.add(r, width > height, *opt.kernels);
      // Stop once nothing more can change the choice: divide and conquer sure to
      // pay, or (without it) a first run that pays a jump.
      if (dc_candidate) return costs.whole_ns <= dc_ns;
      return !costs.some_jump_pays;
    });
  }
  // A box cut at many corners for its size: divide and conquer, when it is faster.
  if (dc_candidate && costs.whole_ns > dc_ns) {
    return count_divide_conquer(box, *opt.kernels->series);
  }
  // Memory goes with the side the count runs along: take the shorter one.
  // (Turned round, so that a pass of the kernels carries many columns at once.)
  if (turned) {
    const grouping how = opt.closed_forms ? turned_grouping : grouping{jump_rule::never, 1, 0};
    return count_columns_grouped(box, column_runs(row_runs(box)), *opt.kernels, how);
  }
  // Rows with no run worth a jump are swept with their widths read off the
  // staircase: memory for one row and nothing per run.
  if (opt.closed_forms && costs.some_jump_pays) {
    return count_rows_with_jumps(box, row_runs(box), *opt.kernels);
  }
  return sweep_rows(box, *opt.kernels);
}

}  // namespace pathcount
