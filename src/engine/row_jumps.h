// The row count with jumps: a run of rows of equal width is crossed in one
// closed-form step instead of row by row, wherever that is cheaper.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/cost_model.h"
#include "kernels/kernels.h"
#include "model/runs.h"
#include "model/staircase.h"

namespace pathcount {

// Preconditions: the start and the target are admissible; `runs` are the box's
// row runs. `kernels` does the stepped rows (nullptr: scalar loops).
std::uint32_t count_rows_with_jumps(const staircase& box, const std::vector<row_run>& runs,
                                    const kernel_set* kernels, jump_rule rule = jump_rule::by_cost);

}  // namespace pathcount
