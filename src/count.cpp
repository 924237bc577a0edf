// Chooses how to count. Answers that need no counting come first and cost
// nothing in proportion to the box.
#include "count.h"

#include "column_sweep.h"
#include "full_block.h"
#include "row_runs.h"
#include "row_sweep.h"
#include "staircase.h"

namespace pathcount {

engine_options default_options() {
#ifdef PATHCOUNT_PLAIN
  return {false, false, false};
#else
  return {};
#endif
}

std::uint32_t count_paths(const problem& p, const engine_options& opt) {
  const staircase box = staircase::of(p);
  if (!box.start_admissible() || !box.target_admissible()) return 0;
  // A box the boundary does not cut at all is one closed form.
  if (opt.closed_forms && box.width(box.s2) == box.full_width()) {
    return free_paths(box.full_width() - 1, box.height() - 1, (box.s2 & 1) != 0);
  }
  // Memory goes with the side the count runs along: take the shorter one.
  if (opt.columns && box.full_width() > box.height())
    return count_columns(box, opt.vector_kernels, opt.closed_forms);
  if (opt.closed_forms) return count_rows_with_jumps(box, opt.vector_kernels);
  return sweep_rows(box, opt.vector_kernels);
}

}  // namespace pathcount
