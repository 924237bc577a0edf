// (1 + z)^d = sum_i c_i (1 - z)^i with at most 32 terms modulo 2^32, so every
// free-path count below is at most 32 rows of binomials C(base + j, j).
#include "series/free_paths.h"

#include <algorithm>
#include <array>
#include <vector>

namespace pathcount {

std::uint32_t free_paths(std::int64_t dx, std::int64_t dy, bool y0_odd) {
  const one_plus_z_power p(y0_odd ? (dy + 1) / 2 : dy / 2);
  // c_i (1 - z)^(i - dy - 1) contributes c_i C(dx + dy - i, dx): one binomial
  // in logarithmic time at the last i, the others up from it by C(n, dx) =
  // C(n - 1, dx) n / (n - dx), where n - dx >= dy - i + 1 >= 1.
  std::int64_t n = dx + dy - (p.first + p.terms - 1);
  two_adic c = binomial_two_adic(n, dx);
  std::uint32_t sum = 0;
  for (int k = p.terms - 1; k >= 0; --k, ++n) {
    if (k != p.terms - 1) {
      c.multiply(static_cast<std::uint64_t>(n));
      c.divide(static_cast<std::uint64_t>(n - dx));
    }
    sum += p.coefficient[static_cast<std::size_t>(k)] * c.value();
  }
  return sum;
}

void full_rows_series(std::int64_t h, std::int64_t d, std::int64_t w, const binomial_rows& rows,
                      std::uint32_t* g, std::uint32_t* scratch, const series_kernels& k) {
  // (1 + z)^d (1 - z)^-h = (1 - z)^-(h - first) * q(z), q = sum_k c_k (1 - z)^k of
  // degree below 32: one row of binomials and a 32-term convolution.
  static const auto pascal = [] {  // C(k, t) for k < 32, exact in 32 bits
    std::array<std::array<std::uint32_t, 32>, 32> c{};
    for (std::size_t k = 0; k < 32; ++k) {
      c[k][0] = 1;
      for (std::size_t t = 1; t <= k; ++t) c[k][t] = c[k - 1][t - 1] + (t < k ? c[k - 1][t] : 0u);
    }
    return c;
  }();
  const one_plus_z_power p(d);
  std::array<std::uint32_t, 32> q{};
  for (std::size_t k = 0; k < static_cast<std::size_t>(p.terms); ++k) {
    // (1 - z)^k = sum_t (-1)^t C(k, t) z^t
    for (std::size_t t = 0; t <= k; ++t) {
      const std::uint32_t term = p.coefficient[k] * pascal[k][t];
      q[t] += t % 2 == 0 ? term : 0u - term;
    }
  }
  // The row after 31 zeros, so that the convolution reads no point before it.
  std::fill_n(scratch, 31, 0u);
  rows.fill(h - p.first - 1, w, scratch + 31);  // i = first <= d <= h
  k.short_conv(g, q.data(), p.terms, scratch + 31 - (p.terms - 1), w);
}

one_plus_z_table::one_plus_z_table(std::int64_t max_d)
    : stride_(max_d + 1), c_(static_cast<std::size_t>(32 * stride_), 0u) {
  for (std::int64_t d = 0; d <= max_d; ++d) {
    const one_plus_z_power p(d);
    for (int j = 0; j < p.terms; ++j) {
      const std::int64_t k = p.first + j - d + 31;
      c_[static_cast<std::size_t>(k * stride_ + d)] = p.coefficient[static_cast<std::size_t>(j)];
    }
  }
}

void entering_columns_kernel(std::int64_t t, std::int64_t n, const binomial_rows& rows,
                             const one_plus_z_table& table, std::uint32_t* from_even,
                             std::uint32_t* from_odd, std::uint32_t* scratch,
                             const series_kernels& k) {
  // Free paths rising dy across t - 1 full columns, from an even row (F0) or an
  // odd one (F1), with s[r] = C(t - 1 + r, r) and (1 + z)^m = sum_k c_k(m) (1 - z)^(m - 31 + k):
  //   F(2m)       = sum_k c_k(m) s[m + 31 - k]       (m odd rows either way)
  //   F0(2m + 1)  = sum_k c_k(m) s[m + 32 - k]       (m odd rows)
  //   F1(2m + 1)  = sum_k c_k(m + 1) s[m + 31 - k]   (m + 1 odd rows)
  // The first two are 32-term convolutions whose coefficients vary with m. The
  // third follows from them: (1 + z)^(m + 1) = (2 - (1 - z)) (1 + z)^m gives
  // c_k(m + 1) = 2 c_(k+1)(m) - c_k(m), so F1(2m + 1) = 2 (F0(2m + 1) - c_0(m) s[m + 32]) - F(2m).
  const std::int64_t even_count = (n + 1) / 2, odd_count = n / 2;
  std::uint32_t* s = scratch;
  std::uint32_t* even = s + even_count + 32;  // F(2m)
  std::uint32_t* odd0 = even + even_count;    // F0(2m + 1)
  std::uint32_t* odd1 = odd0 + even_count;    // F1(2m + 1)
  rows.fill(t - 1, even_count + 32, s);
  k.varying_conv(table.at(0), table.stride(), s, even_count, even, odd0);
  const std::uint32_t* c0 = table.at(0);
  for (std::int64_t m = 0; m < even_count; ++m) {
    odd1[m] = 2 * (odd0[m] - c0[m] * s[m + 32]) - even[m];
  }
  // Into (c, y + k) sideways from (c - 1, y + k): a free path rising k from row y.
  // Diagonally from (c - 1, y + k - 1), allowed when y + k - 1 is odd: rising
  // k - 1 from row y.
  // At even k = 2m, y + k - 1 is odd when y is even.
  for (std::int64_t m = 0; m < odd_count; ++m) {
    from_even[2 * m] = even[m] + (m > 0 ? odd0[m - 1] : 0u);
    from_odd[2 * m] = even[m];
    from_even[2 * m + 1] = odd0[m];
    from_odd[2 * m + 1] = odd1[m] + even[m];
  }
  if (n % 2 != 0) {
    const std::int64_t m = n / 2;
    from_even[n - 1] = even[m] + (m > 0 ? odd0[m - 1] : 0u);
    from_odd[n - 1] = even[m];
  }
}

}  // namespace pathcount
