#include "series/free_rectangle.h"

#include <algorithm>
#include <vector>

#include "kernels/kernels.h"
#include "series/binomial_powers.h"
#include "series/composition.h"
#include "series/free_paths.h"
#include "series/power_projection.h"
#include "series/product.h"

namespace pathcount {
namespace {

using u32 = std::uint32_t;
using i64 = std::int64_t;

std::size_t sz(i64 n) {
  return static_cast<std::size_t>(n);
}

// The first n coefficients of (1 - z)^-b.
std::vector<u32> inverse_power(i64 b, i64 n, const binomial_rows& rows) {
  std::vector<u32> c(sz(n));
  rows.fill(b - 1, n, c.data());
  return c;
}

// The linear functional of the right edge: w[i] = W_(a-1-i) for i < b, W known mod z^a.
// `top` holds W's coefficients a - c .. a - 1, c = min(a, b).
std::vector<u32> reversed_top(const u32* top, i64 c, i64 b) {
  std::vector<u32> w(sz(b), 0u);
  for (i64 i = 0; i < c; ++i) w[sz(i)] = top[c - 1 - i];
  return w;
}

}  // namespace

void add_bottom_to_top(const free_rectangle& r, const u32* bottom, u32* top,
                       const binomial_rows& rows, const series_kernels& k) {
  const i64 y0 = r.y0_odd ? 1 : 0;
  std::vector<u32> g(sz(r.a)), scratch(sz(r.a + 31)), part(sz(r.a));
  full_rows_series(r.b, odd_rows(y0, y0 + r.b), r.a, rows, g.data(), scratch.data(), &k);
  multiply_truncated(bottom, g.data(), r.a, part.data(), &k);
  for (i64 i = 0; i < r.a; ++i) top[i] += part[sz(i)];
}

void add_left_to_top(const free_rectangle& r, const u32* src, u32* top, const binomial_rows& rows,
                     const series_kernels& k, i64 leaf) {
  std::vector<u32> h(sz(r.b));
  composition(src, r.b, !r.y0_odd, h.data(), k, leaf);
  const std::vector<u32> c = inverse_power(r.b, r.a, rows);
  std::vector<u32> part(sz(r.a));
  multiply_window(h.data(), std::min(r.a, r.b), c.data(), r.a, 0, r.a, part.data(), &k);
  for (i64 i = 0; i < r.a; ++i) top[i] += part[sz(i)];
}

void add_bottom_to_right(const free_rectangle& r, const u32* bottom, u32* right,
                         const binomial_rows& rows, const series_kernels& k, i64 leaf) {
  // W = B N_y0 (1 - z)^-b mod z^a, wanted at its top c coefficients.
  const i64 c = std::min(r.a, r.b);
  std::vector<u32> bn(bottom, bottom + r.a);
  if (r.y0_odd) {
    for (i64 i = r.a - 1; i >= 1; --i) bn[sz(i)] += bottom[i - 1];
  }
  const std::vector<u32> inv = inverse_power(r.b, r.a, rows);
  std::vector<u32> w_top(sz(c));
  multiply_window(bn.data(), r.a, inv.data(), r.a, r.a - c, c, w_top.data(), &k);
  const std::vector<u32> w = reversed_top(w_top.data(), c, r.b);
  std::vector<u32> out(sz(r.b));
  power_projection(w.data(), r.b, !r.y0_odd, out.data(), k, leaf);
  for (i64 j = 0; j < r.b; ++j) right[j] += out[sz(j)];
}

void add_left_to_right(const free_rectangle& r, const u32* src, u32* right,
                       const binomial_rows& rows, const series_kernels& k, i64 leaf) {
  // kappa_p(d) = [z^(a-1)] N_[p, p+d) (1 - z)^-(d+1): from a source on a row of
  // parity p to the right edge d rows up. Over (1 - z)^-b it is the power
  // projection of (1 - z)^-b's top coefficients.
  const i64 c = std::min(r.a, r.b);
  const std::vector<u32> inv = inverse_power(r.b, r.a, rows);
  const std::vector<u32> w = reversed_top(inv.data() + (r.a - c), c, r.b);
  std::vector<u32> kernel(sz(r.b)), split(sz(r.b)), part(sz(r.b));
  for (int p = 0; p < 2; ++p) {
    power_projection(w.data(), r.b, p == 1, kernel.data(), k, leaf);
    // The sources on rows of parity p: S_j on row y0 + j.
    for (i64 j = 1; j <= r.b; ++j) {
      const bool odd = ((r.y0_odd ? 1 : 0) + j) % 2 != 0;
      split[sz(j - 1)] = odd == (p == 1) ? src[j - 1] : 0u;
    }
    multiply_truncated(split.data(), kernel.data(), r.b, part.data(), &k);
    for (i64 j = 0; j < r.b; ++j) right[j] += part[sz(j)];
  }
}

void sweep_free_rectangle(const free_rectangle& r, const u32* bottom, const u32* src, u32* top,
                          u32* right) {
  std::vector<u32> row(sz(r.a), 0u);
  if (bottom) std::copy(bottom, bottom + r.a, row.begin());
  for (i64 j = 1; j <= r.b; ++j) {
    const bool diagonal = ((r.y0_odd ? 1 : 0) + j - 1) % 2 != 0;  // the row below is odd
    const u32 old = row[0];
    row[0] = old + (src ? src[j - 1] : 0u);
    row_step_from(row.data(), 1, r.a, row[0], old, diagonal);
    if (right) right[j - 1] = row[sz(r.a - 1)];
  }
  if (top) std::copy(row.begin(), row.end(), top);
}

}  // namespace pathcount
