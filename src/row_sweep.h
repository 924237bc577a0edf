// The count row by row: for each admissible point, the number of paths from the
// start that reach it, one row of memory, time proportional to the points.
#pragma once

#include <cstdint>
#include <vector>

#include "row_step.h"
#include "staircase.h"

namespace pathcount {

// Paths from (s1, s2) to (e1, e2) through the staircase. Preconditions: the
// start and the target are admissible (so every row in between is non-empty).
// `vector` allows the vectorised row kernels where the CPU has them.
std::uint32_t sweep_rows(const staircase& box, bool vector);

// The same with a given kernel set (nullptr: scalar only), for tests and benchmarks.
std::uint32_t sweep_rows(const staircase& box, const row_kernels* kernels);

// A row buffer for the box, holding its start row, with the room `kernels` need.
std::vector<std::uint32_t> start_row(const staircase& box, const row_kernels* kernels);

// Steps a row buffer holding row `from` of the box up to row `to`.
// Preconditions: from <= to are rows of the box; the buffer came from start_row
// with the same kernels, and is zero past row `from`'s width.
void advance_rows(std::uint32_t* row, const staircase& box, std::int64_t from, std::int64_t to,
                  const row_kernels* kernels);

}  // namespace pathcount
