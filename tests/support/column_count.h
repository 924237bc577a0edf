// The plain count column by column, for boxes wider than tall, memory in
// proportion to the height: the reference the turned count of
// engine/column_groups.h is checked against (tests and benchmarks only). Column x holds rows from
// the lowest row that reaches x up to e2; going right, columns only shorten, in runs of equal
// height.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/kernels.h"
#include "model/runs.h"
#include "model/staircase.h"

namespace pathcount::testing {

// Every column stepped. Preconditions: the start and the target are admissible;
// `runs` are the box's column runs. `kernels` carries runs of equal columns.
std::uint32_t count_columns(const staircase& box, const std::vector<column_run>& runs,
                            const kernel_set& kernels);

}  // namespace pathcount::testing
