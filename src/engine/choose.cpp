// The choice of strategy. Answers that need no counting come first and cost
// nothing in proportion to the box; then one pass over the runs of rows adds up
// what stepping and jumping them would cost, in both orientations, against
// divide and conquer's estimate for the box.
#include "engine/choose.h"

#include "engine/cost_model.h"
#include "model/runs.h"

namespace pathcount {

const char* strategy_name(strategy s) {
  switch (s) {
    case strategy::no_path:
      return "no path";
    case strategy::free_box:
      return "free box";
    case strategy::divide_conquer:
      return "divide and conquer";
    case strategy::turned_groups:
      return "turned groups";
    case strategy::row_jumps:
      return "row jumps";
    case strategy::row_sweep:
      return "row sweep";
  }
  return "?";
}

plan choose(const staircase& box, const engine_options& opt) {
  if (!box.start_admissible() || !box.target_admissible()) return {strategy::no_path, 0};
  if (opt.closed_forms && box.width(box.s2) == box.full_width()) return {strategy::free_box, 0};
  const kernel_set& k = *opt.kernels;
  const std::int64_t width = box.full_width(), height = box.height();
  // A box wider than tall is costed by its turned runs, whichever way it is
  // counted: that is what divide and conquer is weighed against.
  const bool wide = width > height;
  const bool dc_candidate = opt.divide_conquer && !divide_conquer_ruled_out(width, height, k);
  const double dc_ns = dc_candidate ? divide_conquer_ns(width, height, k) : 0;
  run_costs costs(box.e2);
  for_each_row_run(box, [&](const row_run& r) {
    costs.add(r, k);
    // Once divide and conquer is sure to pay, the rest cannot change the choice.
    return !dc_candidate || costs.whole_ns[wide] <= dc_ns;
  });
  // A box cut at many corners for its size: divide and conquer, when it is faster.
  if (dc_candidate && costs.whole_ns[wide] > dc_ns) return {strategy::divide_conquer, dc_ns};
  // Memory goes with the side the count runs along: take the shorter one.
  // (Turned round, so that a pass of the kernels carries many columns at once.)
  if (opt.columns && wide) {
    return {strategy::turned_groups, opt.closed_forms ? costs.whole_ns[1] : costs.stepped_ns[1]};
  }
  // Rows with no run worth a jump are swept with their widths read off the
  // staircase: memory for one row and nothing per run.
  if (opt.closed_forms && costs.some_jump_pays) return {strategy::row_jumps, costs.whole_ns[0]};
  return {strategy::row_sweep, costs.stepped_ns[0]};
}

}  // namespace pathcount
