// Paths through a staircase that opens one column every R rows, in closed form.
//
// Even R: between corners a path crosses R rows, R / 2 of them odd, so every
// block of rows has the same kernel
//   phi(u) = (1 + u)^(R/2) (1 - u)^-R,
// the walk of the slack below the boundary has one step law, and Lagrange
// inversion turns the count into one coefficient:
//   [u^W] (1 + u)^(RW/2 - 1) (1 - u)^-(RW + 1) (1 - (3R/2) u - (R/2 + 1) u^2) (E(u) - 1),
// E(u) = (1 + u)^o (1 - u)^-h the h rows above the last corner, o of them odd
// (rows counted by the transition that leaves them). Each part is two rows of
// binomials: the coefficient is a few dot products, O(W) multiply-adds.
//
// Odd R: the blocks' kernels alternate between psi = (1 + u)^m (1 - u)^-R and
// (1 + u) psi, m = (R - 1) / 2, so two blocks make one step of a walk whose
// kernel u^2 - t Phi(u), Phi = (1 + u) psi^2, has two small roots; their
// factor q (series/kernel_factor.h) turns the walk into the algebra
// (Z/2^32)[[t]][u] / q (series/quadratic_algebra.h). With G_1 the first
// block's kernel, n = W - 1 blocks before the last corner and f mod q written
// A_f + B_f u, the count is
//   [t^(floor(n/2) + 1)] A_Y / A_(G_1),  Y = u E (n even), G_1 E (n odd).
// O(M(W) log R) for the factor and the powers, M the cost of a product of
// series W / 2 long.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/series_kernels.h"
#include "series/wide_walk.h"

namespace pathcount {

// The shape of such a box, in its own coordinates (the start at (0, 0)): the
// target at column `width` >= 1; every row of the first run holds column 0
// alone, then each run of `period` rows (>= 1) opens one column, up to the run
// that reaches `width`; `above` >= 1 transitions from the row below that run's
// first up to the target row, `odd_above` of them from odd rows. `odd_first`:
// the odd rows among the first block's `period` transitions, from the row below
// the first corner (the first row of two columns) on; read for odd periods
// only, where it is (period - 1) / 2 or (period + 1) / 2.
// A block of another length: block `block` (1 <= block < width), the run of
// rows that opens that column, has `rows` transitions, `odd` of them from odd
// rows.
struct block_defect {
  std::int64_t block, rows, odd;
};

// Blocks first .. first + blocks - 1 whose kernels repeat with a period of
// their own (binary32 rounding past 2^24 rows): block first + j has the
// transitions of pattern[j mod L], L = pattern.size(). Over one period the rows
// add up to L R (and so the odd ones to L R / 2).
struct block_kernel {
  std::int64_t rows, odd;
  bool operator==(const block_kernel&) const = default;
};
struct block_stretch {
  std::int64_t first, blocks;
  std::vector<block_kernel> pattern;
};

struct periodic_box {
  std::int64_t period, width, above, odd_above;
  std::int64_t odd_first = 0;
  // Blocks that differ (series/glued_walk.h), in increasing order.
  std::vector<block_defect> defects = {};
  // Stretches of repeating blocks, in increasing order, apart from the
  // changed blocks and each other (series/glued_walk.h).
  std::vector<block_stretch> stretches = {};
  // The first run's width (1: the start on a corner), its rows, and the odd
  // ones among the transitions inside it: where it is wider, blocks start at
  // block start_width (series/glued_walk.h).
  std::int64_t start_width = 1, start_rows = 1, start_odd = 0;
  // The columns the period opens (series/glued_walk.h): more than one, odd,
  // for runs that average period / period_columns rows, every block then
  // changed or in a stretch.
  std::int64_t period_columns = 1;
  // A wide box turned (series/wide_walk.h): each row opens `period` columns,
  // `width` rows from the start's row to the target's, the start row's
  // `start_width` points from the start to its right end, `odd_first` the
  // start row's parity; the other fields are not read.
  bool turned = false;
  // Its corners' moves (model/wide_period.h): stretches end at these corners,
  // and each one's even and odd corners lie so many columns further right.
  std::vector<std::int64_t> wide_ends = {};
  std::vector<wide_offset> wide_offsets = {{0, 0}};
};

// The number of paths from (0, 0) to (width, target row), modulo 2^32, for an
// even period. Time logarithmic in period times width, no memory of its own.
std::uint32_t periodic_even_count(const periodic_box& b);

// The same for an odd period, with the kernel set's series products.
// O(M(width) log period) time, O(width) memory.
std::uint32_t periodic_odd_count(const periodic_box& b, const series_kernels& k);

// Either, by the period's parity.
std::uint32_t periodic_count(const periodic_box& b, const series_kernels& k);

}  // namespace pathcount
