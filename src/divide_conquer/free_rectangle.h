// A free rectangle: a columns by b rows above a bottom row y0, nothing cut. Its
// inputs are the bottom row B (a values of row y0) and the sources S_j entering
// its left column at rows y0 + j, 1 <= j <= b (what steps in from the column to
// its left, the diagonal included); its outputs are its top row (row y0 + b)
// and its right column (column a - 1 of rows y0 + 1 .. y0 + b).
//
// Written over the one denominator (1 - z)^-b, every transfer is a polynomial
// and nothing divides (N_y = 1 + z on odd rows y, 1 on even ones):
//   bottom -> top:   B (1 + z)^d (1 - z)^-b mod z^a, one product;
//   left -> top:     H (1 - z)^-b, H the composition tree (divide_conquer/composition.h);
//   bottom -> right: the power projection (divide_conquer/power_projection.h) of the
//                    top coefficients of B N_y0 (1 - z)^-b;
//   left -> right:   two Toeplitz convolutions, one per parity of the source's
//                    row, whose kernels depend only on (a, b, parity): free
//                    paths across the rectangle, 32 binomials each.
#pragma once

#include <cstdint>

#include "divide_conquer/binomial_spectra.h"
#include "kernels/series_kernels.h"
#include "kernels/tuning.h"
#include "series/binomial.h"

namespace pathcount {

struct free_rectangle {
  std::int64_t a, b;  // columns, rows (a, b >= 1)
  bool y0_odd;        // the parity of the bottom row
};

// Transforms kept across the rectangles of one count: the trees' (1 - z)^m, and
// the left -> right kernels by shape (a, b, parity), which recur as the pieces
// of a regular staircase do. Both within their budgets.
struct rectangle_spectra {
  // The kernels within kernel_budget bytes, the trees' spectra within
  // binomial_budget, none longer than 2^max_log. Preconditions: budgets >= 0,
  // 0 <= max_log <= transform_max_log.
  rectangle_spectra(std::int64_t kernel_budget = default_kernel_budget,
                    std::int64_t binomial_budget = binomial_spectra::default_budget,
                    int max_log = binomial_spectra::default_max_log)
      : binomials(binomial_budget, max_log), kernels(kernel_budget), max_log(max_log) {}

  // Lets go of the work space spectra once they are long (trim_work).
  void trim_asides() {
    trim_work(aside[0]);
    trim_work(aside[1]);
  }

  binomial_spectra binomials;
  kept_spectra kernels;
  spectrum aside[2];  // work space for kernels made and not kept
  int max_log;        // no kept spectrum longer than 2^max_log

  static constexpr std::int64_t default_kernel_budget = tuning::rectangle_spectra_budget;
};

// Each transfer adds into its output: top holds a values, right b; bottom a,
// src b (src[j - 1] = S_j). `rows` has max_count >= max(a + 1, b / 2 + 33).
// `leaf` is the trees' leaf size (divide_conquer/power_projection.h). `kept`: transforms
// kept across calls (null: none beyond the call).
void add_bottom_to_top(const free_rectangle& r, const std::uint32_t* bottom, std::uint32_t* top,
                       const binomial_rows& rows, const series_kernels& k);
void add_left_to_top(const free_rectangle& r, const std::uint32_t* src, std::uint32_t* top,
                     const binomial_rows& rows, const series_kernels& k, std::int64_t leaf,
                     rectangle_spectra* kept = nullptr);
void add_bottom_to_right(const free_rectangle& r, const std::uint32_t* bottom, std::uint32_t* right,
                         const binomial_rows& rows, const series_kernels& k, std::int64_t leaf,
                         rectangle_spectra* kept = nullptr);
void add_left_to_right(const free_rectangle& r, const std::uint32_t* src, std::uint32_t* right,
                       const binomial_rows& rows, const series_kernels& k,
                       rectangle_spectra* kept = nullptr);

// All four transfers at once, top and right either null (bottom and src given;
// src may be null: no sources). With `kept`, and the rectangle wide enough for
// transforms, the bottom row is transformed once for both of its transfers, the
// top comes back as one sum of products, and the kernels (1 - z)^-b and
// (1 + z)^d (1 - z)^-b are kept by shape.
void add_transfers(const free_rectangle& r, const std::uint32_t* bottom, const std::uint32_t* src,
                   std::uint32_t* top, std::uint32_t* right, const binomial_rows& rows,
                   const series_kernels& k, std::int64_t leaf, rectangle_spectra* kept);

// The left -> right kernels: from_even[d] (from_odd[d]) = free paths from (0, y)
// to (a - 1, y + d) for y even (odd), 0 <= d < b, in O(32 b).
// Preconditions: a, b >= 1, rows' max_count >= (b - 1) / 2 + 33.
void right_edge_kernels(std::int64_t a, std::int64_t b, const binomial_rows& rows,
                        std::uint32_t* from_even, std::uint32_t* from_odd);

// Steps the rectangle row by row (the same outputs, in O(a b)): for small ones.
// top = the top row, right = the right column (either may be null); bottom or
// src null reads as zeros. Preconditions: top, when given, may be bottom.
void sweep_free_rectangle(const free_rectangle& r, const std::uint32_t* bottom,
                          const std::uint32_t* src, std::uint32_t* top, std::uint32_t* right);

}  // namespace pathcount
