#include "series/power_projection.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "series/binomial_powers.h"
#include "series/product.h"

namespace pathcount {
namespace {

using u32 = std::uint32_t;
using i64 = std::int64_t;

// The polynomial of row t, P_t = N_[r, r+t) (1 - z)^(m-1-t), from P_(t-1) by one
// multiplication by N and one exact division by 1 - z (a running sum).
void leaf(const u32* w, i64 m, i64 p, u32* out) {
  std::vector<u32> poly(static_cast<std::size_t>(m + 1), 0u);
  one_minus_z_row(m - 1, poly.data());
  for (i64 t = 0; t < m; ++t) {
    u32 dot = 0;
    for (i64 i = 0; i < m; ++i) dot += w[i] * poly[static_cast<std::size_t>(i)];
    out[t] = dot;
    if (t + 1 == m) break;
    if (((p + t) & 1) != 0) {
      for (i64 i = m; i >= 1; --i)
        poly[static_cast<std::size_t>(i)] += poly[static_cast<std::size_t>(i - 1)];
    }
    for (i64 i = 1; i <= m; ++i)
      poly[static_cast<std::size_t>(i)] += poly[static_cast<std::size_t>(i - 1)];
    assert(poly[static_cast<std::size_t>(m)] == 0u);
  }
}

void node(const u32* w, i64 m, i64 p, u32* out, const series_kernels& k, i64 leaf_rows) {
  if (m <= leaf_rows) {
    if (m > 0) leaf(w, m, p, out);
    return;
  }
  const i64 m1 = (m + 1) / 2, m2 = m - m1;
  const i64 e = odd_rows(p, p + m1);
  std::vector<u32> poly(static_cast<std::size_t>(std::max(m2, e) + 1));
  std::vector<u32> half(static_cast<std::size_t>(m1));
  // sum_l c_l w[j + l] is coefficient j + deg of w times c reversed.
  one_minus_z_row(m2, poly.data());
  std::reverse(poly.begin(), poly.begin() + m2 + 1);
  multiply_window(w, m, poly.data(), m2 + 1, m2, m1, half.data(), &k);
  node(half.data(), m1, p, out, k, leaf_rows);
  one_plus_z_row(e, poly.data());  // the same reversed
  multiply_window(w, m, poly.data(), e + 1, e, m2, half.data(), &k);
  node(half.data(), m2, (p + m1) & 1, out + m1, k, leaf_rows);
}

}  // namespace

void power_projection(const u32* w, i64 m, bool first_odd, u32* out, const series_kernels& k,
                      i64 leaf_rows) {
  assert(m >= 0 && leaf_rows >= 1);
  node(w, m, first_odd ? 1 : 0, out, k, leaf_rows);
}

}  // namespace pathcount
