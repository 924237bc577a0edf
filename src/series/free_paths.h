// Closed forms for rectangles the boundary does not cut. Inside such a block a
// path is free, and the number of free paths from (0, y0) to (dx, y0 + dy) is
//   [z^dx] (1 + z)^d (1 - z)^-(dy + 1),  d = number of odd rows in [y0, y0 + dy),
// a short sum of binomials once (1 + z)^d is written in powers of (1 - z).
#pragma once

#include <cstdint>
#include <vector>

#include "kernels/series_kernels.h"
#include "series/binomial.h"

namespace pathcount {

// Free paths from (0, y0) to (dx, y0 + dy) when nothing cuts the box between
// them, in time logarithmic in its size. Preconditions: dx, dy >= 0.
std::uint32_t free_paths(std::int64_t dx, std::int64_t dy, bool y0_odd);

// Crossing h full rows of width w, d of them odd (counted from the row left):
// g[j] = [z^j] (1 + z)^d (1 - z)^-h for 0 <= j < w.
// Preconditions: 0 <= d <= h, 0 <= w <= rows' max_count, g holds w values and
// scratch w + 31.
// `series` does the multiply-adds.
void full_rows_series(std::int64_t h, std::int64_t d, std::int64_t w, const binomial_rows& rows,
                      std::uint32_t* g, std::uint32_t* scratch, const series_kernels& series);

// (1 + z)^d for 0 <= d <= max_d written in powers of (1 - z) (one_plus_z_power),
// laid out for vector loops over d: at(k)[d] is the coefficient of
// (1 - z)^(d - 31 + k), 0 where d - 31 + k < 0.
class one_plus_z_table {
 public:
  explicit one_plus_z_table(std::int64_t max_d);
  const std::uint32_t* at(int k) const { return c_.data() + k * stride_; }
  std::int64_t stride() const { return stride_; }

 private:
  std::int64_t stride_;
  std::vector<std::uint32_t> c_;
};

// The same block seen from its far side: paths from (c - t, y) to (c, y + k)
// whose last step enters column c at row y + k (from column c - 1, sideways or
// diagonally), for 0 <= k < n: from_even[k] when y is even, from_odd[k] when odd.
// Preconditions: t >= 1, n >= 0, n / 2 + 33 <= rows' max_count, n / 2 + 1 <= the
// table's max_d; the kernels hold n values and scratch 2n + 70.
void entering_columns_kernel(std::int64_t t, std::int64_t n, const binomial_rows& rows,
                             const one_plus_z_table& table, std::uint32_t* from_even,
                             std::uint32_t* from_odd, std::uint32_t* scratch,
                             const series_kernels& series);

}  // namespace pathcount
