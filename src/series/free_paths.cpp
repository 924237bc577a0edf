// (1 + z)^d = sum_i c_i (1 - z)^i with at most 32 terms modulo 2^32, so every
// free-path count below is at most 32 rows of binomials C(base + j, j).
#include "series/free_paths.h"

#include <algorithm>
#include <array>
#include <vector>

namespace pathcount {

std::uint32_t free_paths(std::int64_t dx, std::int64_t dy, bool y0_odd) {
  const one_plus_z_power p(y0_odd ? (dy + 1) / 2 : dy / 2);
  std::uint32_t sum = 0;
  // c_i (1 - z)^(i - dy - 1) contributes c_i C(dx + dy - i, dx).
  for (int k = 0; k < p.terms; ++k) {
    sum += p.coefficient[static_cast<std::size_t>(k)] * binomial(dx + dy - (p.first + k), dx);
  }
  return sum;
}

void full_rows_series(std::int64_t h, std::int64_t d, std::int64_t w, const binomial_rows& rows,
                      std::uint32_t* g, std::uint32_t* scratch, const series_kernels* series) {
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
  rows.fill(h - p.first - 1, w, scratch);  // i = first <= d <= h
  const series_kernels& k = series ? *series : scalar_series;
  std::fill_n(g, w, 0u);
  for (std::int64_t t = 0; t < p.terms && t < w; ++t) {
    k.axpy(g + t, scratch, w - t, q[static_cast<std::size_t>(t)]);
  }
}

void multiply_truncated(std::uint32_t* a, const std::uint32_t* g, std::int64_t w) {
  // With g reversed each coefficient is a plain dot product, which vectorises;
  // highest coefficient first, so a[0..j] still holds the old values.
  std::vector<std::uint32_t> reversed(g, g + w);
  std::reverse(reversed.begin(), reversed.end());
  for (std::int64_t j = w - 1; j >= 0; --j) {
    const std::uint32_t* r = reversed.data() + (w - 1 - j);  // r[i] = g[j - i]
    std::uint32_t sum = 0;
    for (std::int64_t i = 0; i <= j; ++i) sum += a[i] * r[i];
    a[j] = sum;
  }
}

std::uint32_t last_coefficient(const std::uint32_t* a, const std::uint32_t* g, std::int64_t w) {
  std::uint32_t sum = 0;
  for (std::int64_t i = 0; i < w; ++i) sum += a[i] * g[w - 1 - i];
  return sum;
}

namespace {

// free_paths(dx, dy, y0_odd) for every dy in [0, h) at once, from
// s[r] = C(dx + r, r) = [z^dx] (1 - z)^-(r + 1).
void free_paths_up_to(std::int64_t h, bool y0_odd, const std::vector<one_plus_z_power>& powers,
                      const std::uint32_t* s, std::uint32_t* out) {
  for (std::int64_t dy = 0; dy < h; ++dy) {
    const one_plus_z_power& p = powers[static_cast<std::size_t>(y0_odd ? (dy + 1) / 2 : dy / 2)];
    std::uint32_t sum = 0;
    // c_i (1 - z)^(i - dy - 1) contributes c_i * s[dy - i].
    for (int k = 0; k < p.terms; ++k) {
      sum += p.coefficient[static_cast<std::size_t>(k)] * s[dy - (p.first + k)];
    }
    out[dy] = sum;
  }
}

}  // namespace

std::vector<one_plus_z_power> one_plus_z_powers(std::int64_t max_d) {
  std::vector<one_plus_z_power> powers;
  powers.reserve(static_cast<std::size_t>(max_d + 1));
  for (std::int64_t d = 0; d <= max_d; ++d) powers.emplace_back(d);
  return powers;
}

void full_columns_kernel(std::int64_t dx, std::int64_t h, const binomial_rows& rows,
                         const std::vector<one_plus_z_power>& powers, std::uint32_t* kernel_even,
                         std::uint32_t* kernel_odd, std::uint32_t* scratch) {
  std::uint32_t* s = scratch;
  std::uint32_t* from_odd = scratch + h;
  rows.fill(dx, h, s);
  // Leaving row t' sideways starts a free path at row t'; leaving it diagonally
  // (t' odd) starts one at row t' + 1, which is even, one row shorter.
  free_paths_up_to(h, false, powers, s, kernel_even);
  free_paths_up_to(h, true, powers, s, from_odd);
  kernel_odd[0] = from_odd[0];
  for (std::int64_t dy = 1; dy < h; ++dy) kernel_odd[dy] = from_odd[dy] + kernel_even[dy - 1];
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
                             const series_kernels* series) {
  // Free paths rising dy across t - 1 full columns, from an even row (F0) or an
  // odd one (F1), with s[r] = C(t - 1 + r, r) and (1 + z)^m = sum_k c_k(m) (1 - z)^(m - 31 + k):
  //   F(2m)       = sum_k c_k(m) s[m + 31 - k]       (m odd rows either way)
  //   F0(2m + 1)  = sum_k c_k(m) s[m + 32 - k]       (m odd rows)
  //   F1(2m + 1)  = sum_k c_k(m + 1) s[m + 31 - k]   (m + 1 odd rows)
  // Each is 32 multiply-adds of contiguous runs over m.
  const series_kernels& k = series ? *series : scalar_series;
  const std::int64_t even_count = (n + 1) / 2, odd_count = n / 2;
  std::uint32_t* s = scratch;
  std::uint32_t* even = s + odd_count + 34;  // F(2m)
  std::uint32_t* odd0 = even + even_count;   // F0(2m + 1)
  std::uint32_t* odd1 = odd0 + odd_count;    // F1(2m + 1)
  rows.fill(t - 1, odd_count + 33, s);
  std::fill_n(even, even_count + 2 * odd_count, 0u);
  for (int j = 0; j < 32; ++j) {
    k.mul_add(even, table.at(j), s + 31 - j, even_count);
    k.mul_add(odd0, table.at(j), s + 32 - j, odd_count);
    k.mul_add(odd1, table.at(j) + 1, s + 31 - j, odd_count);
  }
  // Sideways from (c - 1, y): a free path rising k from row y - k. Diagonally from
  // (c - 1, y - 1), allowed when y - 1 is odd: rising k - 1 from the same row.
  for (std::int64_t i = 0; i < n; ++i) {
    const std::int64_t m = i / 2;
    if (i % 2 == 0) {  // y - i has y's parity
      from_even[i] = even[m] + (i > 0 ? odd0[m - 1] : 0u);
      from_odd[i] = even[m];
    } else {
      from_even[i] = odd1[m] + even[m];
      from_odd[i] = odd0[m];
    }
  }
}

}  // namespace pathcount
