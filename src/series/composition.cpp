/*
 * Sums the sources' polynomials by halving the block of rows, solving each half on its own and
 * joining the results with two products cut to m terms. The recursion carries only the parity of a
 * block's first row, and blocks of at most leaf_rows rows go to a direct loop. Arithmetic wraps
 * modulo 2^32.
 */
#include "series/composition.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "series/binomial_powers.h"
#include "series/product.h"

namespace pathcount {
namespace {

using u32 = std::uint32_t;
using i64 = std::int64_t;

// Horner's rule up the rows: acc_t = acc_(t-1) N_(r+t-1) + s_t (1 - z)^t.
void leaf(const u32* s, i64 m, i64 p, u32* h) {
  std::vector<u32> power(static_cast<std::size_t>(m), 0u);  // (1 - z)^t
  std::fill(h, h + m, 0u);
  h[0] = s[0];
  power[0] = 1;
  for (i64 t = 1; t < m; ++t) {
    if (((p + t - 1) & 1) != 0) {
      // Runs downwards so that h[i - 1] is still the old value.
      for (i64 i = t; i >= 1; --i) h[i] += h[i - 1];
    }
    for (i64 i = t; i >= 1; --i)
      power[static_cast<std::size_t>(i)] -= power[static_cast<std::size_t>(i - 1)];
    for (i64 i = 0; i <= t; ++i) h[i] += s[t] * power[static_cast<std::size_t>(i)];
  }
}

void node(const u32* s, i64 m, i64 p, u32* h, const series_kernels& k, i64 leaf_rows) {
  if (m <= leaf_rows) {
    // An empty block must not reach leaf, which reads s[0].
    if (m > 0) leaf(s, m, p, h);
    return;
  }
  const i64 m1 = (m + 1) / 2, m2 = m - m1;
  std::vector<u32> left(static_cast<std::size_t>(m1)), right(static_cast<std::size_t>(m2));
  node(s, m1, p, left.data(), k, leaf_rows);
  node(s + m1, m2, (p + m1) & 1, right.data(), k, leaf_rows);
  // The left result stops at row p + m1 - 1, so it still crosses [p + m1 - 1, p + m - 1): p = 1, m
  // = 5 gives rows 3 and 4, e = 1.
  const i64 e = odd_rows(p + m1 - 1, p + m - 1);
  std::vector<u32> poly(static_cast<std::size_t>(std::max(e, m1) + 1));
  std::vector<u32> part(static_cast<std::size_t>(m));
  one_plus_z_row(e, poly.data());
  multiply_window(left.data(), m1, poly.data(), e + 1, 0, m, h, &k);
  one_minus_z_row(m1, poly.data());
  multiply_window(right.data(), m2, poly.data(), m1 + 1, 0, m, part.data(), &k);
  for (i64 i = 0; i < m; ++i) h[i] += part[static_cast<std::size_t>(i)];
}

}  // namespace

void composition(const u32* s, i64 m, bool first_odd, u32* h, const series_kernels& k,
                 i64 leaf_rows) {
  assert(m >= 0 && leaf_rows >= 1);
  node(s, m, first_odd ? 1 : 0, h, k, leaf_rows);
}

}  // namespace pathcount
