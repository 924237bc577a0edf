// Chooses how to count. Answers that need no counting come first and cost
// nothing in proportion to the box.
#include "count.h"

#include "row_sweep.h"
#include "staircase.h"

namespace pathcount {

std::uint32_t count_paths(const problem& p) {
  const staircase box = staircase::of(p);
  if (!box.start_admissible() || !box.target_admissible()) return 0;
  return sweep_rows(box);
}

}  // namespace pathcount
