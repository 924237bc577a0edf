// The count row by row: for each admissible point, the number of paths from the
// start that reach it, one row of memory, time proportional to the points.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/kernels.h"
#include "model/runs.h"
#include "model/staircase.h"

namespace pathcount {

// Paths from (s1, s2) to (e1, e2) through the staircase whose row runs are
// `runs`. Preconditions: the start and the target are admissible (so every row
// in between is non-empty). `kernels` does the row steps.
std::uint32_t sweep_rows(const staircase& box, const std::vector<row_run>& runs,
                         const kernel_set& kernels);

// The same count with each row's width read off the staircase: no runs kept.
std::uint32_t sweep_rows(const staircase& box, const kernel_set& kernels);

// A row buffer for the box, holding its start row, with the room `kernels` need.
std::vector<std::uint32_t> start_row(const staircase& box, const kernel_set& kernels);

// Steps a row buffer holding row `from` of the box up to row `to`.
// Preconditions: from <= to are rows of the runs; the buffer came from start_row
// with the same kernels, and is zero past row `from`'s width.
void advance_rows(std::uint32_t* row, const std::vector<row_run>& runs, std::int64_t from,
                  std::int64_t to, const kernel_set& kernels);

}  // namespace pathcount
