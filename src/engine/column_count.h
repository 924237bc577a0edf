// The count column by column, for boxes wider than tall: memory in proportion
// to the height. Column x holds rows from the lowest row that reaches x up to
// e2; going right, columns only shorten, in runs of equal height.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/kernels.h"
#include "model/runs.h"
#include "model/staircase.h"

namespace pathcount {

// Below this height the scalar column step is as fast.
inline constexpr std::int64_t min_vector_column = 16;

// One column of the count, in place, modulo 2^32: for rows t in [low, h),
//   new[t] = new[t-1] + old[t] + (row t-1 odd ? old[t-1] : 0),  new[low-1] = 0,
// where old[low-1] is the previous column's value there (0 when low == 0) and
// row t is odd when t + first_odd is odd. Rows below low are left as they were.
// `kernels` (or nullptr: scalar) does the work. Preconditions: 0 <= low <= h.
void column_step(std::uint32_t* column, std::int64_t low, std::int64_t h, bool first_odd,
                 const kernel_set* kernels);

// Every column stepped: the plain column count, which the turned count of
// engine/column_groups.h is checked against. Preconditions: the start and the
// target are admissible; `runs` are the box's column runs. `kernels` does the
// column steps (nullptr: scalar loops).
std::uint32_t count_columns(const staircase& box, const std::vector<column_run>& runs,
                            const kernel_set* kernels);

}  // namespace pathcount
