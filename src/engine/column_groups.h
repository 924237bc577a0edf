// The count of a box wider than tall, with memory in proportion to its height,
// seen from the target: turned half a turn and mirrored, the box's columns are
// rows that widen going up, counted from the target back to the start, and
// their runs are crossed in groups (engine/run_groups.h).
//
// Column x of the box, rows low(x) .. e2, is row e1 - x of the turned box, whose
// point i stands for row e2 - i. A path read backwards enters that row's point i
// from point i of the row below (a sideways step of the box) or from point i - 1
// of the row below (a diagonal step of the box, which leaves row e2 - i - 1 of
// the box: allowed when that row is odd); then it runs along the row (an up step
// of the box). So the turned row step is the column step with the diagonal
// decided by the point, and a run of t turned rows maps the row a to
//   sum over i of a[i] * kernel[parity of row e2 - i][j - i],
// two products once a is split by that parity.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/cost_model.h"
#include "kernels/kernels.h"
#include "model/runs.h"
#include "model/staircase.h"

namespace pathcount {

// Preconditions: the start and the target are admissible; `runs` are the box's
// column runs. `kernels` does the stepped rows and the products.
std::uint32_t count_columns_grouped(const staircase& box, const std::vector<column_run>& runs,
                                    const kernel_set& kernels,
                                    const grouping& how = turned_grouping);

}  // namespace pathcount
