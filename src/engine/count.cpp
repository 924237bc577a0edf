// Counts a problem by the strategy the chooser (engine/choose.h) returns; the
// runs of the staircase are found once and handed to the strategies that work a
// run at a time.
#include "engine/count.h"

#include <cassert>
#include <vector>

#include "control/memory.h"
#include "control/stop.h"
#include "divide_conquer/divide_conquer.h"
#include "engine/choose.h"
#include "engine/column_groups.h"
#include "engine/cost_model.h"
#include "engine/row_jumps.h"
#include "engine/row_sweep.h"
#include "model/parity.h"
#include "model/runs.h"
#include "model/staircase.h"
#include "series/free_paths.h"
#include "series/glued_walk.h"
#include "series/odd_glued_walk.h"
#include "series/periodic_walk.h"
#include "series/wide_walk.h"

namespace pathcount {

// Both builds leave memory_can_be_had unset, so a large count asks the system for its limit. The
// initializers must keep the order in which engine_options declares its fields.
engine_options default_options() {
#ifdef PATHCOUNT_PLAIN
  return {.kernels = &scalar_kernels,
          .closed_forms = false,
          .columns = false,
          .divide_conquer = false,
          .periodic = periodic_rule::never};
#else
  return {.kernels = &best_kernel_set(),
          .closed_forms = true,
          .columns = true,
          .divide_conquer = true,
          .periodic = periodic_rule::by_cost};
#endif
}

std::uint32_t count_paths(const problem& p, const engine_options& opt,
                          const std::stop_token& stop) {
  // Named so that it lives until the inner count returns or throws; an unnamed temporary would end
  // on this line, before any counting.
  const stop_scope scope(stop);
  return count_paths(p, opt);
}

std::uint32_t count_paths(const problem& p, const engine_options& opt) {
  const staircase box = staircase::of(p);
  const kernel_set& k = *opt.kernels;
  std::vector<row_run> turned_runs;
  const plan chosen = choose_within_memory(box, opt, &turned_runs);
  // Tested before the switch, so no strategy starts on a plan that does not fit.
  if (!chosen.fits) throw memory_refused(chosen.bytes, chosen.can_be_had);
  switch (chosen.how) {
    case strategy::no_path:
      return 0;
    case strategy::free_box:
      // Takes steps, not points: a box 5 columns wide and 3 rows high passes 4 and 2.
      return free_paths(box.full_width() - 1, box.height() - 1, is_odd(box.s2));
    case strategy::divide_conquer:
      return count_divide_conquer(box, *k.series);
    case strategy::turned_groups: {
      // With closed forms off, jump_rule::never makes jump_pays refuse each run, so the turned
      // rows are all stepped.
      const grouping how = opt.closed_forms ? turned_grouping : grouping{jump_rule::never, 1, 0};
      // count_columns_grouped reads the first run's width unconditionally, so at least one run
      // must be here; choose_within_memory was handed this vector to fill.
      assert(!turned_runs.empty());
      return count_columns_grouped(box, column_runs(turned_runs), k, how);
    }
    case strategy::row_jumps:
      return count_rows_with_jumps(box, row_runs(box), k);
    case strategy::periodic:
      if (chosen.periodic.turned) {
        const periodic_box& b = chosen.periodic;
        const int phase = static_cast<int>(b.odd_first);
        // With no ends there is a single offset to look at; if its odd part is nonzero, the glued
        // count is still needed.
        if (b.wide_ends.empty() && b.wide_offsets[0].odd == 0)
          return wide_periodic_count(b.period, b.width, b.start_width - 1, phase, *k.series);
        return wide_glued_count(b.period, b.width, b.start_width - 1, phase, b.wide_ends,
                                b.wide_offsets, *k.series);
      }
      // The plain form is tested before the period's parity, so a period of 3 reaches
      // periodic_count when nothing is changed, the start row is one point and each period opens
      // one column; otherwise 3 goes to the odd glued count and 4 to the even one.
      return chosen.periodic.defects.empty() && chosen.periodic.stretches.empty() &&
                     chosen.periodic.start_width == 1 && chosen.periodic.period_columns == 1
                 ? periodic_count(chosen.periodic, *k.series)
             : chosen.periodic.period % 2 == 1
                 ? periodic_odd_glued_count(chosen.periodic, *k.series)
                 : periodic_glued_count(chosen.periodic, *k.series);
    // Leaves the switch for the sweep below, which works from the box alone and needs no runs.
    case strategy::row_sweep:
      break;
  }
  return sweep_rows(box, k);
}

}  // namespace pathcount
