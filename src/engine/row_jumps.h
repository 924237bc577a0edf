// The row count with jumps: runs of rows of equal width are crossed in closed
// form instead of row by row, wherever the cost model says that is cheaper, and
// consecutive runs are crossed together as one group.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/cost_model.h"
#include "kernels/kernels.h"
#include "model/runs.h"
#include "model/staircase.h"

namespace pathcount {

// Preconditions: the start and the target are admissible; `runs` are the box's
// row runs; max_runs >= 1, max_band >= 0. `kernels` does the stepped rows and
// the products.
std::uint32_t count_rows_with_jumps(const staircase& box, const std::vector<row_run>& runs,
                                    const kernel_set& kernels, const grouping& how = {});

}  // namespace pathcount
