// Paths through a staircase that opens one column every R rows, R even, in
// closed form. Between corners a path crosses R rows, R / 2 of them odd, so
// every block of rows has the same kernel
//   phi(u) = (1 + u)^(R/2) (1 - u)^-R,
// the walk of the slack below the boundary has one step law, and Lagrange
// inversion turns the count into one coefficient:
//   [u^W] (1 + u)^(RW/2 - 1) (1 - u)^-(RW + 1) (1 - (3R/2) u - (R/2 + 1) u^2) (E(u) - 1),
// E(u) = (1 + u)^o (1 - u)^-h the h rows above the last corner, o of them odd
// (rows counted by the transition that leaves them). Each part is two rows of
// binomials: the coefficient is a few dot products, O(W) multiply-adds.
#pragma once

#include <cstdint>

namespace pathcount {

// The shape of such a box, in its own coordinates (the start at (0, 0)): the
// target at column `width` >= 1; every row of the first run holds column 0
// alone, then each run of `period` rows (even, >= 2) opens one column, up to
// the run that reaches `width`; `above` >= 1 transitions from the row below
// that run's first up to the target row, `odd_above` of them from odd rows.
struct periodic_box {
  std::int64_t period, width, above, odd_above;
};

// The number of paths from (0, 0) to (width, target row), modulo 2^32.
// O(width) time and memory.
std::uint32_t periodic_even_count(const periodic_box& b);

}  // namespace pathcount
