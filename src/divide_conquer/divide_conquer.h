// The count of a cut box by divide and conquer, in time n log^3 n for a box of
// side n rather than its area.
//
// A piece is {x0 <= x <= w(y), yb < y <= yt} of the staircase, fed by the row
// below it and by sources entering its left edge from column x0 - 1 (the
// diagonal included); its output is its top row. A piece is split at the row ym
// that halves its height plus width into the lower piece (x0, yb, ym), the free
// rectangle [x0, w(ym)] x (ym, yt] (divide_conquer/free_rectangle.h), fed by the lower
// piece's top row and the left sources above ym, and the upper piece
// (w(ym) + 1, ym, yt), fed only from its left: the rectangle's right column and
// the diagonal from the split corner (w(ym), ym). Pieces and rectangles below
// the tuned sizes are stepped row by row.
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/series_kernels.h"
#include "kernels/tuning.h"
#include "model/staircase.h"

namespace pathcount {

// What a count keeps from piece to piece grows with the box (the rates in
// kernels/tuning.h, beside the budgets they stay within).
inline constexpr double dc_binomial_bytes_per_unit = tuning::dc_binomial_bytes_per_unit;
inline constexpr double dc_rectangle_bytes_per_unit = tuning::dc_rectangle_bytes_per_unit;
inline constexpr std::int64_t dc_units_per_spectrum_point = tuning::dc_units_per_spectrum_point;

// Where the recursion stops, by default the sizes of kernels/tuning.h, and what
// it keeps, by default the rates above (tests and bench/dc_bench.cpp pass
// others).
struct dc_tuning {
  std::int64_t piece_leaf_area = tuning::dc_piece_leaf_area;  // pieces of at most this many points
  std::int64_t rect_leaf_area = tuning::dc_rect_leaf_area;    // rectangles of at most this many
  std::int64_t rect_leaf_side = tuning::dc_rect_leaf_side;    // or this narrow (or low)
  std::int64_t tree_leaf = tuning::series_tree_leaf;          // rows of a series tree's direct node
  double binomial_bytes_per_unit = dc_binomial_bytes_per_unit;
  double rectangle_bytes_per_unit = dc_rectangle_bytes_per_unit;
  std::int64_t units_per_spectrum_point = dc_units_per_spectrum_point;
};

// What the count of a box of height plus width `units` keeps with tuning t.
struct dc_kept_sizes {
  std::int64_t binomial_budget, rectangle_budget;  // bytes
  int max_log;                                     // no kept spectrum longer than 2^max_log
};
dc_kept_sizes kept_sizes(std::int64_t units, const dc_tuning& t = {});

// What the recursion did, for tests: how many pieces were split, swept whole or
// were one rectangle, and how many rectangles took the series transfers (with
// left sources, and with a right column wanted) or were stepped.
struct dc_stats {
  std::int64_t splits = 0, swept_pieces = 0, rectangle_pieces = 0;
  std::int64_t series_rectangles = 0, with_sources = 0, with_right = 0, swept_rectangles = 0;
};

// Paths from (s1, s2) to (e1, e2) through the staircase, modulo 2^32, each
// row's width read off the staircase (no runs kept). Preconditions: the start
// and the target are admissible. Throws std::bad_alloc when the memory cannot
// be had.
std::uint32_t count_divide_conquer(const staircase& box, const series_kernels& k,
                                   const dc_tuning& tuning = {}, dc_stats* stats = nullptr);

}  // namespace pathcount
