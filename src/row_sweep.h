// The count row by row: for each admissible point, the number of paths from the
// start that reach it, one row of memory, time proportional to the points.
#pragma once

#include <cstdint>

#include "staircase.h"

namespace pathcount {

// One row of the count, in place, all sums modulo 2^32:
//   new[i] = new[i-1] + old[i] + (diagonal ? old[i-1] : 0),  new[-1] = old[-1] = 0.
// Preconditions: row[0, width) is the previous row, zero from its own width on;
// `diagonal` says the previous row is odd. 0 <= width.
void row_step(std::uint32_t* row, std::int64_t width, bool diagonal);

// Paths from (s1, s2) to (e1, e2) through the staircase. Preconditions: the
// start and the target are admissible (so every row in between is non-empty).
// `vector` allows the vectorised row step where the CPU has it.
std::uint32_t sweep_rows(const staircase& box, bool vector);

}  // namespace pathcount
