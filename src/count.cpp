// Chooses how to count. Answers that need no counting come first and cost
// nothing in proportion to the box.
#include "count.h"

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
  return sweep_rows(box, opt.vector_kernels);
}

}  // namespace pathcount
